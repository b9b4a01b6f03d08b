#include "timer/race_journal.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/failure_log.hpp"
#include "timer/bib_grid_layout.hpp"
#include "timer/finish_records.hpp"
#include "timer/text_forms.hpp"

namespace talvorn::timer {

namespace {

// "2026-12-18T14:02:11.250" and the space after it.
constexpr std::size_t kStampLength = 23;

std::string header_line() {
    return std::string(kJournalHeader) + " " + std::to_string(kJournalFormatVersion);
}

std::string reading_text(ClockReading r) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d.%d", r.minutes, r.seconds_tenths / 10,
                  r.seconds_tenths % 10);
    return buffer;
}

std::string quoted_text(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c <= 0x7E) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    out += '"';
    return out;
}

const char* location_word(FileLocation location) {
    return location == FileLocation::Diskette ? "DISKETTE" : "CURRENT";
}

bool is_digit_column(int column) {
    return column == kClockMinutesTensColumn || column == kClockMinutesUnitsColumn ||
           column == kClockSecondsTensColumn || column == kClockSecondsUnitsColumn;
}

// The bib that a grid click put into a slot: the slot now holding that cell's bib.
std::string assigned_bib_text(int line, int column, const FinishTable& after) {
    const std::optional<int> k = grid_cell_at(after.grid_page, line, column);
    if (k) {
        for (int s = 1; s <= kSlotCount; ++s) {
            const FinishSlot& slot = after.slot(s);
            if (slot.has_bib() && slot.cell == *k) {
                return bib_digits(slot.bib);
            }
        }
    }
    return "----";
}

// --- Reading a journal ---------------------------------------------------

bool digit(char c) {
    return c >= '0' && c <= '9';
}

bool valid_stamp(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS.mmm
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.ddd";
    if (s.size() != kShape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (kShape[i] == 'd' ? !digit(s[i]) : s[i] != kShape[i]) {
            return false;
        }
    }
    return true;
}

int hex_value(char c) {
    if (digit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

struct Token {
    std::string text;
    bool quoted = false;
};

// Words separated by single spaces; a quoted string is one word.
std::optional<std::vector<Token>> tokens_of(std::string_view body) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < body.size()) {
        Token token;
        if (body[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < body.size()) {
                const char c = body[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    token.text += c;
                    continue;
                }
                if (i >= body.size()) {
                    return std::nullopt;
                }
                const char e = body[i++];
                if (e == '"' || e == '\\') {
                    token.text += e;
                } else if (e == 'x' && i + 1 < body.size() && hex_value(body[i]) >= 0 &&
                           hex_value(body[i + 1]) >= 0) {
                    token.text +=
                        static_cast<char>(hex_value(body[i]) * 16 + hex_value(body[i + 1]));
                    i += 2;
                } else {
                    return std::nullopt;
                }
            }
            if (!closed) {
                return std::nullopt;
            }
        } else {
            const std::size_t end = body.find(' ', i);
            token.text = std::string(
                body.substr(i, end == std::string_view::npos ? body.size() - i : end - i));
            if (token.text.empty()) {
                return std::nullopt;
            }
            i += token.text.size();
        }
        out.push_back(std::move(token));
        if (i < body.size()) {
            if (body[i] != ' ' || i + 1 == body.size()) {
                return std::nullopt;
            }
            ++i;
        }
    }
    return out;
}

template <typename T>
std::optional<T> number(const Token& token) {
    if (token.quoted || token.text.empty()) {
        return std::nullopt;
    }
    T value{};
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc{} || end != last) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> small_number(const Token& token) {
    const std::optional<int> n = number<int>(token);
    if (!n || *n < -99999 || *n > 99999) {
        return std::nullopt;
    }
    return n;
}

std::optional<ClockReading> reading_of(const Token& token) {
    const std::string& t = token.text;
    if (token.quoted || t.size() != 7 || t[2] != ':' || t[5] != '.' || !digit(t[0]) ||
        !digit(t[1]) || !digit(t[3]) || !digit(t[4]) || !digit(t[6])) {
        return std::nullopt;
    }
    const int minutes = (t[0] - '0') * 10 + (t[1] - '0');
    const int seconds = (t[3] - '0') * 10 + (t[4] - '0');
    if (seconds > 59) {
        return std::nullopt;
    }
    return ClockReading{minutes, seconds * 10 + (t[6] - '0')};
}

// A bib field as the set-up screen's value of it is taken: leading blanks,
// then the digits up to the first other character.
std::optional<int> bib_value(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    int value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && digit(text[i]) && digits < 4; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return value;
}

bool is_word(const Token& token, std::string_view word) {
    return !token.quoted && token.text == word;
}

std::optional<RaceSettings> settings_of(const std::vector<Token>& t) {
    if (t.size() != 10 || !is_word(t[1], "RACE") || !t[2].quoted || !is_word(t[3], "FILE") ||
        !t[4].quoted || !is_word(t[5], "BIBS") || !t[6].quoted || !t[7].quoted ||
        !is_word(t[8], "LOCATION")) {
        return std::nullopt;
    }
    RaceSettings settings;
    settings.race_name = t[2].text;
    settings.file_save_name = t[4].text;
    settings.starting_bib = t[6].text;
    settings.ending_bib = t[7].text;
    if (is_word(t[9], "CURRENT")) {
        settings.file_location = FileLocation::CurrentDirectory;
    } else if (is_word(t[9], "DISKETTE")) {
        settings.file_location = FileLocation::Diskette;
    } else {
        return std::nullopt;
    }
    if (!bib_value(settings.starting_bib) || !bib_value(settings.ending_bib)) {
        return std::nullopt;
    }
    return settings;
}

// Replays one entry's words; false when they are not an entry this format has.
bool replay_entry(const std::vector<Token>& t, ReplayedRace& race) {
    FinishTable& table = race.table;
    const std::string& what = t[0].text;
    if (t[0].quoted) {
        return false;
    }
    if (what == "CLOCK" && t.size() >= 2) {
        JournalClock& clock = race.clock;
        if (is_word(t[1], "START") && t.size() == 4) {
            const auto r = reading_of(t[2]);
            const auto wall = number<std::int64_t>(t[3]);
            if (!r || !wall) {
                return false;
            }
            clock = JournalClock{true, *r, r->tenths(), *wall};
            return true;
        }
        if (is_word(t[1], "STOP") && t.size() == 4) {
            const auto r = reading_of(t[2]);
            if (!r || !number<std::int64_t>(t[3])) {
                return false;
            }
            clock.running = false;
            clock.reading = *r;
            return true;
        }
        if (is_word(t[1], "DIGIT") && t.size() == 6) {
            const auto column = small_number(t[2]);
            const bool left = is_word(t[3], "LEFT");
            const auto r = reading_of(t[4]);
            const auto wall = number<std::int64_t>(t[5]);
            if (!column || (!left && !is_word(t[3], "OTHER")) || !r || !wall) {
                return false;
            }
            if (is_digit_column(*column)) {
                // A digit set while running runs on from the new reading.
                clock.reading = *r;
                if (clock.running) {
                    clock.base_tenths = r->tenths();
                    clock.start_wall_ms = *wall;
                }
            }
            return true;
        }
        return false;
    }
    if (what == "TIME" && t.size() == 2) {
        const auto r = reading_of(t[1]);
        if (!r) {
            return false;
        }
        record_finish_time(table, *r);
        return true;
    }
    if (what == "BIB" && t.size() == 7 && is_word(t[2], "AT") && is_word(t[5], "PAGE")) {
        const auto line = small_number(t[3]);
        const auto column = small_number(t[4]);
        const auto page = small_number(t[6]);
        if (!line || !column || !page) {
            return false;
        }
        if (*page != table.grid_page) {
            show_grid_page(table, *page);
        }
        assign_bib(table, *line, *column);
        return true;
    }
    if (t.size() != 2) {
        return false;
    }
    const auto n = small_number(t[1]);
    if (!n) {
        return false;
    }
    if (what == "UNKNOWN") {
        add_unknown_runners(table, *n);
    } else if (what == "PICK") {
        pick_bib_for_change(table, *n);
    } else if (what == "DELETE-TIME") {
        delete_time(table, *n);
    } else if (what == "DELETE-BIB") {
        delete_bib(table, *n);
    } else if (what == "PAGE") {
        show_grid_page(table, *n);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<ReplayedRace> replay_journal(std::string_view text) {
    // Whole lines only: a last line without its newline was cut short by a crash.
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    int torn = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            torn = 1;
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.empty() || lines[0] != header_line()) {
        return std::nullopt;
    }
    ReplayedRace race;
    race.journal_text = std::string(lines[0]) + "\n";
    bool has_settings = false;
    std::size_t i = 1;
    for (; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.size() < kStampLength + 2 || !valid_stamp(line.substr(0, kStampLength)) ||
            line[kStampLength] != ' ') {
            break;
        }
        const auto words = tokens_of(line.substr(kStampLength + 1));
        if (!words || words->empty()) {
            break;
        }
        if (is_word(words->front(), "SETTINGS")) {
            const auto settings = settings_of(*words);
            if (!settings) {
                break;
            }
            race.settings = *settings;
            reset_for_new_race(race.table, *bib_value(settings->starting_bib),
                               *bib_value(settings->ending_bib));
            race.clock = JournalClock{};
            race.start_stamp = std::string(line.substr(0, kStampLength));
            race.start_time = race.start_stamp.substr(11, 5);
            has_settings = true;
        } else if (!has_settings || !replay_entry(*words, race)) {
            break;
        }
        race.journal_text += line;
        race.journal_text += '\n';
        ++race.entries;
    }
    if (!has_settings) {
        return std::nullopt;
    }
    race.lines_ignored = static_cast<int>(lines.size() - i) + torn;
    return race;
}

std::string recovery_summary(const ReplayedRace& race) {
    const int times = race.table.next_time_slot - 1;
    const int bibs = race.table.next_bib_slot - 1;
    return std::to_string(times) + (times == 1 ? " TIME " : " TIMES ") + std::to_string(bibs) +
           (bibs == 1 ? " BIB" : " BIBS") + " FROM " + race.start_time;
}

void recover(const ReplayedRace& race, RaceSettings& settings, FinishTable& table,
             RaceClock& race_clock, const platform::Clock& clock) {
    settings = race.settings;
    table = race.table;
    if (race.clock.running) {
        const std::int64_t gap_ms = clock.wall_clock_ms() - race.clock.start_wall_ms;
        race_clock.resume(race.clock.base_tenths, gap_ms * 1000);
    } else {
        race_clock.resume(race.clock.reading.tenths(), 0);
        race_clock.stop();
    }
}

RaceJournal::RaceJournal(platform::JournalStore& store, const platform::Clock& clock)
    : store_(store), clock_(clock) {}

bool RaceJournal::begin_race(const RaceSettings& settings) {
    if (in_race_) {
        end_race();
    }
    in_race_ = true;
    failing_ = false;
    warning_due_ = false;
    pending_ = header_line() + "\n";
    return write("SETTINGS RACE " + quoted_text(settings.race_name) + " FILE " +
                 quoted_text(settings.file_save_name) + " BIBS " +
                 quoted_text(settings.starting_bib) + " " + quoted_text(settings.ending_bib) +
                 " LOCATION " + location_word(settings.file_location));
}

bool RaceJournal::resume_race(const ReplayedRace& race) {
    if (in_race_) {
        end_race();
    }
    in_race_ = true;
    failing_ = false;
    warning_due_ = false;
    pending_ = race.journal_text;
    return flush();
}

bool RaceJournal::end_race() {
    if (!in_race_) {
        return true;
    }
    const bool written = flush();
    in_race_ = false;
    pending_.clear();
    const bool archived = store_.archive(clock_.wall_clock_ms()) == platform::JournalStatus::Ok;
    return written && archived;
}

bool RaceJournal::archive_unfinished() {
    if (in_race_) {
        return false;
    }
    return store_.archive(clock_.wall_clock_ms()) == platform::JournalStatus::Ok;
}

bool RaceJournal::record_clock_start(const RaceClock& race_clock) {
    const std::int64_t wall = clock_.wall_clock_ms();
    return write("CLOCK START " + reading_text(reading_from_tenths(race_clock.base_tenths())) +
                     " " + std::to_string(wall),
                 wall);
}

bool RaceJournal::record_clock_stop(const RaceClock& race_clock) {
    const std::int64_t wall = clock_.wall_clock_ms();
    return write("CLOCK STOP " + reading_text(race_clock.read()) + " " + std::to_string(wall),
                 wall);
}

bool RaceJournal::record_clock_digit(int column, ClickButton button, const RaceClock& race_clock) {
    if (!is_digit_column(column)) {
        return flush();
    }
    const std::int64_t wall = clock_.wall_clock_ms();
    return write("CLOCK DIGIT " + std::to_string(column) +
                     (button == ClickButton::Left ? " LEFT " : " OTHER ") +
                     reading_text(race_clock.read()) + " " + std::to_string(wall),
                 wall);
}

bool RaceJournal::record_time(ClockReading reading) {
    return write("TIME " + reading_text(reading));
}

bool RaceJournal::record_bib(int line, int column, const FinishTable& after) {
    return write("BIB " + assigned_bib_text(line, column, after) + " AT " + std::to_string(line) +
                 " " + std::to_string(column) + " PAGE " + std::to_string(after.grid_page));
}

bool RaceJournal::record_unknown_runners(int count) {
    return write("UNKNOWN " + std::to_string(count));
}

bool RaceJournal::record_pick(int line) {
    return write("PICK " + std::to_string(line));
}

bool RaceJournal::record_delete_time(int line) {
    return write("DELETE-TIME " + std::to_string(line));
}

bool RaceJournal::record_delete_bib(int line) {
    return write("DELETE-BIB " + std::to_string(line));
}

bool RaceJournal::record_page(int page) {
    return write("PAGE " + std::to_string(page));
}

bool RaceJournal::take_warning() {
    const bool due = warning_due_;
    warning_due_ = false;
    return due;
}

bool RaceJournal::write(std::string_view body, std::int64_t wall_clock_ms) {
    if (!in_race_) {
        return true;  // no race, nothing to keep
    }
    pending_ += platform::journal_timestamp(wall_clock_ms);
    pending_ += ' ';
    pending_ += body;
    pending_ += '\n';
    return flush();
}

bool RaceJournal::flush() {
    if (pending_.empty()) {
        return true;
    }
    const bool appending = store_.is_open();
    const platform::JournalStatus status =
        appending ? store_.append(pending_) : store_.start(pending_, clock_.wall_clock_ms());
    const int error_number = errno;
    if (status == platform::JournalStatus::Ok) {
        pending_.clear();
        failing_ = false;
        return true;
    }
    if (!failing_) {
        failing_ = true;
        warning_due_ = true;
        // Once per run of failures, as the warning is shown once.
        if (store_.directory()) {
            const auto file = store_.current_path().value_or(*store_.directory());
            platform::append_failure(
                *store_.directory() / platform::kFailureLogName, clock_.wall_clock_ms(),
                {appending ? "journal: append" : "journal: start", file.string(),
                 error_number != 0 ? std::strerror(error_number) : ""});
        }
    }
    return false;
}

}  // namespace talvorn::timer
