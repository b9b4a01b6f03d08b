// SPDX-License-Identifier: GPL-3.0-or-later
// The repair makes only what the check is sure of, and a stretch of findings
// whole or not at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_repair.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::timer {
namespace {

// Five times a few seconds apart and four bibs: the 3rd runner's bib never
// clicked, so from place 3 on the recorded bibs run one place early.
RaceStreams streams_with_a_missed_click() {
    RaceStreams s;
    s.bibs_on_grid = 10;
    for (int k = 0; k < 5; ++k) {
        const std::int64_t at = 10'000'000LL * (k + 1);
        s.times.push_back({reading_from_tenths(at / 100'000), at});
        if (k != 2) {
            s.bibs.push_back({k + 1, 2 * (k + 1), at + 3'000'000});
        }
    }
    return s;
}

StreamCheck check_with(bool sure, bool cascade) {
    StreamCheck check;
    check.steps = {{0, 0}, {1, 1}, {2, -1}, {3, 2}, {4, 3}};
    Finding f;
    f.kind = SlipKind::MissingBib;
    f.place = 3;
    f.step = 2;
    f.sure = sure;
    check.findings = {f};
    check.more_than_slips = cascade;
    return check;
}

std::vector<std::string> lines_of(const std::vector<FinishSlot>& places) {
    std::vector<std::string> lines;
    for (const FinishSlot& slot : places) {
        lines.push_back(results_line(slot));
    }
    return lines;
}

TEST(StreamRepair, OnlySureFindingsAreMadeAndACascadeIsLeftWhole) {
    const std::vector<std::string> recorded{"0001     00 10.0", "0002     00 20.0",
                                            "0004     00 30.0", "0005     00 40.0",
                                            "0000     00 50.0"};
    const std::vector<std::string> repaired{"0001     00 10.0", "0002     00 20.0",
                                            "0000     00 30.0", "0004     00 40.0",
                                            "0005     00 50.0"};
    struct Case {
        const char* what;
        bool sure;
        bool cascade;
        std::vector<std::string> lines;
        bool repairs;
    };
    const Case cases[] = {
        {"a sure finding", true, false, repaired, true},
        {"an uncertain finding", false, false, recorded, false},
        {"a sure finding in a cascade", true, true, recorded, false},
    };
    const RaceStreams streams = streams_with_a_missed_click();
    for (const Case& c : cases) {
        const StreamCheck check = check_with(c.sure, c.cascade);
        EXPECT_EQ(lines_of(repaired_places(streams, check)), c.lines) << c.what;
        EXPECT_EQ(repairs_anything(check), c.repairs) << c.what;
    }
}

}  // namespace
}  // namespace talvorn::timer
