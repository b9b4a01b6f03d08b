// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "timer/archive/stream_check.hpp"
#include "timer/journal/journal_encoding.hpp"
#include "timer/journal/race_replay.hpp"

namespace talvorn::testing {

using timer::AssignBib;
using timer::ChangeValue;
using timer::ClockStart;
using timer::NewRace;
using timer::RaceChange;
using timer::RaceSettings;
using timer::RaceStreams;
using timer::RecordTime;

// Writes a journal by applying changes as the timing screen would, each at
// its stamp, and gives its text.
class JournalWriter {
  public:
    JournalWriter() {
        RaceSettings settings;
        settings.ending_bib = "0300";
        at(kStartUs - 1'000'000, NewRace{settings});
        at(kStartUs, ClockStart{});
    }
    void at(std::int64_t stamp_us, ChangeValue value) {
        RaceChange change{std::move(value), stamp_us, 0};
        replay_.apply(change);
    }
    // The streams of a simulated race, SPACEs and clicks merged by stamp.
    void race(const RaceStreams& streams) {
        std::size_t t = 0;
        std::size_t b = 0;
        while (t < streams.times.size() || b < streams.bibs.size()) {
            if (b == streams.bibs.size() ||
                (t < streams.times.size() &&
                 streams.times[t].stamp_us <= streams.bibs[b].stamp_us)) {
                at(streams.times[t++].stamp_us, RecordTime{});
            } else {
                at(streams.bibs[b].stamp_us, AssignBib{streams.bibs[b].cell});
                ++b;
            }
        }
    }
    std::string text() {
        std::string out = timer::journal_header_line() + "\n";
        for (const std::string& line : replay_.race().lines) {
            out += line + "\n";
        }
        return out;
    }

    static constexpr std::int64_t kStartUs = 1'000'000'000;

  private:
    timer::RaceReplay replay_;
};

}  // namespace talvorn::testing
