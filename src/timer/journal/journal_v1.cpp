// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/journal/journal_v1.hpp"

#include "timer/journal/journal_text.hpp"
#include "timer/journal/race_replay.hpp"
#include "timer/model/timing_changes.hpp"

namespace talvorn::timer {

namespace {

// "2026-12-18T14:02:11.250" and the space after it.
constexpr std::size_t kStampLength = 23;

// Expects SETTINGS RACE "name" FILE "name" BIBS "first" "last" LOCATION and one keyword. The
// caller has matched the first word, and the count is tested before any index. Only the form is
// judged here; whether the values make a race is left to settings_pass_setup_checks.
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
    return settings;
}

// Only the minutes and seconds digits count. A click on any other column is a readable entry that
// changes nothing.
bool is_digit_column(int column) {
    return column == kClockMinutesTensColumn || column == kClockMinutesUnitsColumn ||
           column == kClockSecondsTensColumn || column == kClockSecondsUnitsColumn;
}

// What a line asks for: a change (none for a click that pointed at nothing),
// or false when the line is not one of this format.
struct Entry {
    // Stays false until a line has fully parsed, so each early return in entry_of ends the replay
    // at that line.
    bool readable = false;
    std::optional<ChangeValue> change;
    std::int64_t wall_ms = 0;  // the clock entries' own wall-clock time
};

// Turns one line's words, at least one of them, into a change. Clicks are resolved against `table`
// as it stands, so every earlier change must have been applied first. The table is not const
// because BIB and PAGE entries move its grid page.
Entry entry_of(const std::vector<Token>& t, FinishTable& table) {
    Entry e;
    const std::size_t n = t.size();
    if (is_word(t[0], "CLOCK") && n >= 4) {
        // The last word of every CLOCK entry is its own wall-clock time in milliseconds; without
        // it the line is unreadable.
        const auto wall = number_of(t.back());
        if (!wall) {
            return e;
        }
        e.wall_ms = *wall;
        if (is_word(t[1], "START") && n == 4) {
            if (const auto r = reading_of(t[2])) {
                e.readable = true;
                e.change = ClockStart{*r};
            }
        } else if (is_word(t[1], "STOP") && n == 4) {
            if (const auto r = reading_of(t[2])) {
                e.readable = true;
                e.change = ClockStop{*r};
            }
        } else if (is_word(t[1], "DIGIT") && n == 6) {
            // The range is far wider than the digit columns, so a click that missed them still
            // reads as a valid entry.
            const auto column = number_in(t[2], -99999, 99999);
            const bool left = is_word(t[3], "LEFT");
            const auto r = reading_of(t[4]);
            if (column && (left || is_word(t[3], "OTHER")) && r) {
                e.readable = true;
                if (is_digit_column(*column)) {
                    e.change =
                        ClockDigit{*column, left ? ClickButton::Left : ClickButton::Other, *r};
                }
            }
        }
        // A CLOCK line of another form returns here unreadable and is not tried against the forms
        // below.
        return e;
    }
    if (is_word(t[0], "TIME") && n == 2) {
        // No wall-clock time of its own: wall_ms stays 0, and the caller dates the change by the
        // line's stamp.
        if (const auto r = reading_of(t[1])) {
            e.readable = true;
            e.change = RecordTime{*r, std::nullopt, 0};
        }
        return e;
    }
    if (is_word(t[0], "BIB") && n == 7 && is_word(t[2], "AT") && is_word(t[5], "PAGE")) {
        // The click's position and page decide the change; the word after BIB is not looked at.
        const auto line = number_in(t[3], -99999, 99999);
        const auto column = number_in(t[4], -99999, 99999);
        const auto page = number_in(t[6], -99999, 99999);
        if (line && column && page) {
            e.readable = true;
            // Set before the click is resolved, so that grid_click_change gets the table with the
            // page the entry names. A page outside 1 to kPageCount leaves the current one in
            // place.
            if (*page >= 1 && *page <= kPageCount) {
                table.grid_page = *page;  // the page shown is not a change of the race
            }
            e.change = grid_click_change(table, *line, *column);
        }
        return e;
    }
    // What remains is a keyword with a single number.
    if (n != 2) {
        return e;
    }
    const auto v = number_in(t[1], -99999, 99999);
    if (!v) {
        return e;
    }
    // Set ahead for the keywords below; the last branch takes it back for an unknown one.
    e.readable = true;
    if (is_word(t[0], "UNKNOWN")) {
        e.change = unknown_click_change(table, *v);
    } else if (is_word(t[0], "PICK")) {
        e.change = pick_click_change(table, *v);
    } else if (is_word(t[0], "DELETE-TIME")) {
        e.change = delete_time_click_change(table, *v);
    } else if (is_word(t[0], "DELETE-BIB")) {
        e.change = delete_bib_click_change(table, *v);
    } else if (is_word(t[0], "PAGE")) {
        // Turning the page leaves `change` empty, so the replay goes on without applying anything.
        if (*v >= 1 && *v <= kPageCount) {
            table.grid_page = *v;
        }
    } else {
        e.readable = false;
    }
    return e;
}

}  // namespace

JournalReading read_journal_v1(const std::vector<std::string_view>& lines) {
    JournalReading out;
    RaceReplay replay;
    // Refers to the race inside `replay`, so whatever is set through it must be set before
    // finish() hands the race out.
    ReplayedRace& race = replay.race();
    race.format = 1;
    bool has_settings = false;
    // Outlives the loop: after a break it is the index of the first line not replayed.
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // At least 25 characters: the stamp, its space and one character of the entry.
        if (line.size() < kStampLength + 2 || line[kStampLength] != ' ') {
            break;
        }
        const auto stamp = local_stamp_of(line.substr(0, kStampLength));
        const auto words = tokens_of(line.substr(kStampLength + 1));
        if (!stamp || !words || words->empty()) {
            break;
        }
        RaceChange change;
        // The line's stamp is the default; a CLOCK entry's own time replaces it further down.
        change.wall_ms = *stamp;
        if (is_word(words->front(), "SETTINGS")) {
            const auto settings = settings_of(*words);
            if (!settings) {
                break;
            }
            if (!settings_pass_setup_checks(*settings)) {
                // Refused settings are a problem only when no race came before them. Otherwise the
                // race read so far is still offered, and this line and the rest count as unread.
                out.problem = has_settings ? JournalProblem::None : JournalProblem::SettingsRefused;
                break;
            }
            change.value = NewRace{*settings};
            // From 2026-12-18T14:02:11.250, position 11 gives 14:02 and the first ten characters
            // give the date. A later SETTINGS line overwrites both.
            race.start_time = std::string(line.substr(11, 5));
            race.start_date = std::string(line.substr(0, 10));
            has_settings = true;
        } else if (!has_settings) {
            // An entry ahead of any settings has no race to belong to; the reading ends as NoRace.
            break;
        } else {
            const Entry e = entry_of(*words, race.table);
            if (!e.readable) {
                break;
            }
            if (!e.change) {
                // Goes on to the next line and also leaves the last stamp and wall-clock time at
                // the last real change.
                continue;
            }
            change.value = *e.change;
            if (e.wall_ms != 0) {
                change.wall_ms = e.wall_ms;
            }
        }
        // Without monotonic stamps the wall clock is the journal's time frame.
        change.stamp_us = change.wall_ms * 1000;
        // Must come before the next line is decoded, since entry_of reads the table this change
        // leaves behind.
        replay.apply(change);
        race.last_stamp_us = change.stamp_us;
        race.last_wall_ms = change.wall_ms;
    }
    if (!has_settings) {
        // Keeps SettingsRefused when the loop has set it, as that says more than NoRace.
        if (out.problem == JournalProblem::None) {
            out.problem = JournalProblem::NoRace;
        }
        return out;
    }
    // With 10 lines and a stop at index 7, 3 are unread; a loop that ran to the end gives 0.
    race.lines_unread = static_cast<int>(lines.size() - i);
    out.race = replay.finish();
    return out;
}

}  // namespace talvorn::timer
