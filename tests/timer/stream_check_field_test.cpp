// SPDX-License-Identifier: GPL-3.0-or-later
// Sound cross-country races from the finish simulator: the operator's hand a
// queue with page turns, the lag's baseline wandering with catch-up bursts,
// corrections made on the spot. On such fields a stretch shifted by one in
// a pack can explain the clicks a little better than the truth: the check
// may list it as uncertain, never as sure, and the repair leaves the race as
// it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/finish_crossings.hpp"
#include "support/finish_operator.hpp"
#include "support/journalled_races.hpp"
#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_words.hpp"
#include "timer/archive/stream_repair.hpp"

namespace talvorn::testing {
namespace {

TEST(StreamCheckFields, SoundSimulatedRacesGiveNoSureFinding) {
    // Seeds of the simulator's races: the first four hold a stretch in a
    // pack that a line-up shifted by one explains better by more than an
    // edit that parts the streams for good would need; the next three hold
    // such a stretch, its edit out and its edit back, explaining the race 6
    // to 11 better than none (an excursion must reach 20); the rest are
    // ordinary races.
    const unsigned kSeeds[] = {47, 102, 109, 128, 87, 122, 354, 3, 17, 29, 61, 88};
    JournalledRaces journal;
    for (const unsigned seed : kSeeds) {
        std::mt19937 random(seed);
        const CrossingField field = cross_country_field(random);
        const std::int64_t start = journal.next_start_us();
        const OperatorRun run = operate(field, random_operator(random), {},
                                        random_corrections(field, {}, random), start);
        const WrittenRace written =
            journal.write(run, field.entries, start, JournalledRaces::Ending::Restart);
        const timer::StreamCheck check = timer::check_streams(written.streams);
        std::string sure;
        for (const timer::Finding& f : check.findings) {
            if (f.sure) {
                sure += timer::finding_headline(f, written.streams) + "\n";
            }
        }
        EXPECT_EQ(sure, "") << "seed " << seed;
    }
}

struct SeededSlip {
    unsigned seed;
    OperatorSlip slip;
};

// The simulator's race of this seed with one slip, checked: whether a sure
// finding names the slip within a place, and as what, and every finding's
// line, its support beside it.
struct SeededCheck {
    bool named = false;
    std::optional<timer::SlipKind> kind;
    std::string found;
};

SeededCheck check_seeded_slip(const SeededSlip& c, JournalledRaces& journal) {
    std::mt19937 random(c.seed);
    const CrossingField field = cross_country_field(random);
    const OperatorTraits traits = random_operator(random);
    const std::vector<PlannedSlip> slips = random_slips(field, 1, random);
    EXPECT_EQ(slips.size(), 1u) << "seed " << c.seed;
    if (slips.size() != 1) {
        return {};
    }
    EXPECT_EQ(slips[0].slip, c.slip) << "seed " << c.seed;
    const std::int64_t start = journal.next_start_us();
    const OperatorRun run = operate(field, traits, slips, {}, start);
    const WrittenRace written =
        journal.write(run, field.entries, start, JournalledRaces::Ending::Restart);
    const SlipInRace want = slip_in_race(slips[0], written);
    const timer::StreamCheck check = timer::check_streams(written.streams);
    SeededCheck out;
    out.found = "slip at place " + std::to_string(want.place) + "\n";
    for (const timer::Finding& f : check.findings) {
        out.found += timer::finding_headline(f, written.streams) + " [support " +
                     std::to_string(f.support) + "]\n";
        if (f.sure && std::abs(f.place - want.place) <= 1) {
            out.named = true;
            out.kind = f.kind;
        }
    }
    return out;
}

TEST(StreamCheckFields, ASlipInASimulatedRaceIsNamedSureWithinAPlace) {
    // Seeds of the simulator's races with one slip each, on operators whose
    // hand queues through the dense middle so that most lags stand well
    // above the baseline: a first idea of the lag taken from the middle of
    // them pairs the first line-up a runner off; taken from their low end,
    // where the free clicks are (over the whole race for the first three,
    // along it for the last two, whose baseline drifts far), it finds each
    // slip.
    const SeededSlip kCases[] = {
        {88, OperatorSlip::WrongThenRight}, {142, OperatorSlip::MissedClick},
        {224, OperatorSlip::StrayClick},    {177, OperatorSlip::WrongThenRight},
        {326, OperatorSlip::MissedSpace},
    };
    JournalledRaces journal;
    for (const SeededSlip& c : kCases) {
        const SeededCheck checked = check_seeded_slip(c, journal);
        EXPECT_TRUE(checked.named) << "seed " << c.seed << ", " << checked.found;
    }
}

TEST(StreamCheckFields, ASlipThatPartsTheStreamsIsSureOnLittleSupportWhenItsPlaceIsClear) {
    // Seeds of races whose one slip, a wrong bib put right a second later,
    // is named at its place as an extra bib, but whose line-up with a bib
    // dropped ten or more places away explains the race only 3 to 7 times
    // worse (support 1.2 to 1.9). The streams' lengths say the slip is
    // there and the place odds say where: left uncertain, the repair would
    // leave every pair after it wrong.
    const SeededSlip kCases[] = {
        {51, OperatorSlip::WrongThenRight},
        {264, OperatorSlip::WrongThenRight},
        {451, OperatorSlip::WrongThenRight},
        {685, OperatorSlip::WrongThenRight},
    };
    JournalledRaces journal;
    for (const SeededSlip& c : kCases) {
        const SeededCheck checked = check_seeded_slip(c, journal);
        EXPECT_TRUE(checked.named) << "seed " << c.seed << ", " << checked.found;
        EXPECT_EQ(checked.kind, timer::SlipKind::ExtraBib) << "seed " << c.seed;
    }
}

}  // namespace
}  // namespace talvorn::testing
