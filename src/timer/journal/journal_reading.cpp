// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/journal/journal_reading.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "timer/journal/journal_encoding.hpp"
#include "timer/journal/journal_parsing.hpp"
#include "timer/journal/journal_text.hpp"
#include "timer/journal/journal_v1.hpp"
#include "timer/journal/race_replay.hpp"

namespace talvorn::timer {

namespace {

struct SplitText {
    std::vector<std::string_view> lines;
    bool torn = false;
};

SplitText split_lines(std::string_view text) {
    // Space kept ahead by the store reads as NUL bytes after the last line.
    while (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
    }
    SplitText out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            // A last line without its newline was cut short by a crash.
            out.torn = true;
            break;
        }
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        out.lines.push_back(line);
        at = end + 1;
    }
    return out;
}

// The version of a header line "TALVORN RACE JOURNAL n"; none for anything else.
std::optional<int> header_version(std::string_view line) {
    const std::string prefix = std::string(kJournalHeader) + " ";
    if (!line.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = line.substr(prefix.size());
    int version = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), version);
    if (error != std::errc{} || end != digits.data() + digits.size() || version < 1) {
        return std::nullopt;
    }
    return version;
}

// SPACEs whose arrival was journalled by the reader of the terminal while
// the main loop never took them (it was blocked, or killed first). The loop
// journals every SPACE it takes at the SPACE's own stamp, so an arrival was
// taken when a SPACE of its stamp was journalled (one each: two keys of one
// read may share a stamp). Only stamps match: a change stamped after the
// arrival proves nothing, since the reader stamps a SPACE before it hands it
// on and the loop may journal a later-stamped change in between.
class Arrivals {
  public:
    void arrived(std::int64_t stamp_us, std::int64_t wall_ms) {
        // The reader's stamps are the monotonic clock's, never 0 or below (a
        // change stamped 0 would be stamped "now"): such a line places nothing.
        if (stamp_us > 0) {
            waiting_.push_back({stamp_us, wall_ms});
        }
    }
    void space_taken(std::int64_t stamp_us) { ++taken_at_[stamp_us]; }

    // Records the ones never taken, as the loop would have, at their stamps.
    void record_untaken(RaceReplay& replay) {
        std::sort(waiting_.begin(), waiting_.end());
        for (const Arrival& arrival : waiting_) {
            if (auto at = taken_at_.find(arrival.stamp_us);
                at != taken_at_.end() && at->second > 0) {
                --at->second;
                continue;
            }
            // The arrival's own wall-clock time, as its line gave it: one worked
            // back from a later line's can fall outside any date a journal
            // line can hold, and the recorded time would not read back.
            RaceChange change{RecordTime{}, arrival.stamp_us, arrival.wall_ms};
            replay.apply(change);
            if (std::get<RecordTime>(change.value).outcome == RecordTime::Outcome::Recorded) {
                ++replay.race().arrivals_recorded;
            }
        }
        waiting_.clear();
        taken_at_.clear();
    }

  private:
    struct Arrival {
        std::int64_t stamp_us = 0;
        std::int64_t wall_ms = 0;
        bool operator<(const Arrival& other) const {
            return stamp_us != other.stamp_us ? stamp_us < other.stamp_us : wall_ms < other.wall_ms;
        }
    };
    std::vector<Arrival> waiting_;
    std::map<std::int64_t, int> taken_at_;  // SPACEs taken, by stamp
};

JournalReading read_journal_v2(const std::vector<std::string_view>& lines) {
    JournalReading out;
    RaceReplay replay;
    ReplayedRace& race = replay.race();
    race.format = 2;
    Arrivals arrivals;
    bool has_race = false;
    for (const std::string_view text : lines) {
        std::optional<JournalLine> line = parse_journal_line(text);
        if (!line) {
            ++race.lines_unread;
            continue;
        }
        RaceChange& change = line->change;
        race.last_stamp_us = change.stamp_us;
        race.last_wall_ms = change.wall_ms;
        switch (line->kind) {
            case JournalLine::Kind::Boot:
                // A new run: stamps before it were of another time frame.
                arrivals.record_untaken(replay);
                race.boot_id = line->boot_id;
                race.left_running = false;  // taken up again, or a run after a crash
                race.lines.emplace_back(text);
                continue;
            case JournalLine::Kind::LeftRunning:
                race.left_running = true;
                race.lines.emplace_back(text);
                continue;
            case JournalLine::Kind::Arrival:
                arrivals.arrived(change.stamp_us, change.wall_ms);
                race.lines.emplace_back(text);
                continue;
            case JournalLine::Kind::Change:
                break;
        }
        if (const auto* new_race = std::get_if<NewRace>(&change.value)) {
            if (!settings_pass_setup_checks(new_race->settings)) {
                if (!has_race) {
                    out.problem = JournalProblem::SettingsRefused;
                    return out;
                }
                ++race.lines_unread;
                continue;
            }
            has_race = true;
            race.start_time = wall_clock_text(change.wall_ms).substr(11, 5);
            race.start_date = wall_clock_text(change.wall_ms).substr(0, 10);
        } else if (!has_race) {
            ++race.lines_unread;
            continue;
        }
        if (std::holds_alternative<RecordTime>(change.value)) {
            arrivals.space_taken(change.stamp_us);
        }
        replay.apply(change, std::string(text));
    }
    if (!has_race) {
        out.problem = JournalProblem::NoRace;
        return out;
    }
    arrivals.record_untaken(replay);
    out.race = replay.finish();
    return out;
}

}  // namespace

JournalReading read_journal(std::string_view text) {
    const SplitText split = split_lines(text);
    JournalReading out;
    if (split.lines.empty()) {
        out.problem = JournalProblem::NotAJournal;
        return out;
    }
    const std::optional<int> version = header_version(split.lines[0]);
    if (!version) {
        out.problem = JournalProblem::NotAJournal;
        return out;
    }
    if (*version > kJournalFormatVersion) {
        out.problem = JournalProblem::NewerFormat;
        return out;
    }
    const std::vector<std::string_view> entries(split.lines.begin() + 1, split.lines.end());
    out = *version == 1 ? read_journal_v1(entries) : read_journal_v2(entries);
    if (out.race) {
        out.race->torn_last_line = split.torn;
    }
    return out;
}

std::optional<ReplayedRace> replay_journal(std::string_view text) {
    return read_journal(text).race;
}

}  // namespace talvorn::timer
