// SPDX-License-Identifier: GPL-3.0-or-later
// The check's second look: an uncertain excursion that the race explains
// about as well paired straight through is the line-up's artefact, not two
// slips, and goes; one that shows a slip's own sign, one that is sure, and
// one whose stretch pairs far worse straight stay. A cascade is left as the
// check found it: it is said as one, and nothing of it is repaired.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/finish_crossings.hpp"
#include "support/finish_operator.hpp"
#include "support/journalled_races.hpp"
#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_followup.hpp"
#include "timer/archive/stream_check_words.hpp"

namespace talvorn::testing {
namespace {

std::string described(const timer::StreamCheck& check, const timer::RaceStreams& streams) {
    std::string text;
    for (const timer::Finding& f : check.findings) {
        text += timer::finding_headline(f, streams) + "\n";
    }
    return text.empty() ? "no finding\n" : text;
}

TEST(StreamCheckFollowUp, SlipsInAFieldOfFourHundredAreNamedOnceEachAndNoStretchBeside) {
    // Simulated fields of 400 across country, their slips at the runners
    // given. The first: a lone double SPACE, beside which the check's own
    // line-up also shifts a stretch by one (at places 200 to 207) that the
    // race explains about as well paired straight. The others are two real
    // slips a few places apart, which look like such a stretch: a double
    // SPACE and a stray click four on (each with a sign of its own: a
    // second SPACE in a moment, a click beside the one before), and a missed
    // SPACE and a missed click 24 on, which leave no sign but pair far worse
    // straight. Each is named within a place, and nothing else is listed.
    struct Case {
        const char* what;
        unsigned seed;
        std::vector<OperatorSlip> slips;  // the first at the seed's runner, then 4 or 24 on
        int apart;
    };
    const Case kCases[] = {
        {"a lone double SPACE", 106, {OperatorSlip::DoubleSpace}, 0},
        {"a double SPACE and a stray click",
         3,
         {OperatorSlip::DoubleSpace, OperatorSlip::StrayClick},
         4},
        {"a missed SPACE and a missed click",
         13,
         {OperatorSlip::MissedSpace, OperatorSlip::MissedClick},
         24},
    };
    for (const Case& c : kCases) {
        JournalledRaces journal;
        std::mt19937 random(c.seed);
        const CrossingField field = cross_country_field(random, 400);
        const OperatorTraits traits = random_operator(random);
        const int room = c.apart == 0 ? 5 : 30;
        const int runner = 2 + static_cast<int>(random() % (field.runners.size() - room));
        std::vector<PlannedSlip> slips;
        for (std::size_t k = 0; k < c.slips.size(); ++k) {
            slips.push_back({c.slips[k], runner + static_cast<int>(k) * c.apart});
        }
        const std::int64_t start = journal.next_start_us();
        const OperatorRun run = operate(field, traits, slips, {}, start);
        const WrittenRace written =
            journal.write(run, field.entries, start, JournalledRaces::Ending::Restart);
        const timer::StreamCheck check = timer::check_streams(written.streams);
        SCOPED_TRACE(std::string(c.what) + "\n" + described(check, written.streams));
        ASSERT_EQ(check.findings.size(), slips.size());
        for (std::size_t k = 0; k < slips.size(); ++k) {
            const SlipInRace slip = slip_in_race(slips[k], written);
            EXPECT_LE(std::abs(check.findings[k].place - slip.place), 1) << k;
        }
        EXPECT_FALSE(check.more_than_slips);
    }
}

// A steady race of 40 runners 3 s apart, each bib clicked 2 s after its
// SPACE; with `double_at`, a second SPACE 0.2 s after that runner's.
timer::RaceStreams steady_race(int double_at = -1) {
    constexpr std::int64_t kStartUs = 1'000'000'000;
    timer::RaceStreams s;
    for (int k = 0; k < 40; ++k) {
        const std::int64_t space = kStartUs + k * 3'000'000;
        s.times.push_back({timer::reading_from_tenths(k * 30), space});
        if (k == double_at) {
            s.times.push_back({timer::reading_from_tenths(k * 30 + 2), space + 200'000});
        }
        s.bibs.push_back({k + 1, 2 * (k + 1), space + 2'000'000 + (k % 3) * 50'000});
    }
    s.bibs_on_grid = 0;
    return s;
}

// The line-up pairing time k with bib k, but for the lone entries given
// (true: a time, false: a bib, at that entry), each with a finding.
timer::StreamCheck lined_up(const timer::RaceStreams& s,
                            const std::vector<std::pair<bool, int>>& lone,
                            const std::vector<bool>& sure) {
    timer::StreamCheck check;
    int time = 0;
    int bib = 0;
    std::size_t next = 0;
    while (time < static_cast<int>(s.times.size()) || bib < static_cast<int>(s.bibs.size())) {
        if (next < lone.size() && lone[next].first && lone[next].second == time) {
            check.steps.push_back({time++, -1});
        } else if (next < lone.size() && !lone[next].first && lone[next].second == bib) {
            check.steps.push_back({-1, bib++});
        } else {
            check.steps.push_back({time++, bib++});
            continue;
        }
        timer::Finding f;
        f.kind = lone[next].first ? timer::SlipKind::ExtraTime : timer::SlipKind::ExtraBib;
        f.place = lone[next].second + 1;
        f.step = static_cast<int>(check.steps.size()) - 1;
        f.sure = sure[next];
        check.findings.push_back(f);
        ++next;
    }
    return check;
}

TEST(StreamCheckFollowUp, AStretchShiftedByOneGoesUnlessSureOrSignedAndAPlaceNearIsListed) {
    struct Case {
        const char* what;
        int double_at;
        std::vector<std::pair<bool, int>> lone;  // in line-up order
        std::vector<bool> sure;
        int signed_time;  // a time whose edit the check made cheaper, -1 none
        std::vector<int> places_left;
        std::vector<int> other_places;  // of the last finding left
        bool cascade = false;           // the check found more than slips explain
    };
    const Case kCases[] = {
        {"a stretch of four one off", -1, {{false, 10}, {true, 14}}, {false, false}, -1, {}, {}},
        {"the same, sure", -1, {{false, 10}, {true, 14}}, {false, true}, -1, {11, 15}, {}},
        {"the same, its time a second SPACE in a moment",
         -1,
         {{false, 10}, {true, 14}},
         {false, false},
         14,
         {11, 15},
         {}},
        {"beside a double SPACE seven on",
         30,
         {{false, 20}, {true, 24}, {true, 31}},
         {false, false, true},
         31,
         {32},
         {25}},
        {"a stretch of four one off in a cascade",
         -1,
         {{false, 10}, {true, 14}},
         {false, false},
         -1,
         {11, 15},
         {},
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const timer::RaceStreams streams = steady_race(c.double_at);
        const timer::StreamSeconds secs = timer::seconds_of(streams);
        timer::OperatorKnowledge known;
        known.service_s = 0.6;
        known.baseline_lag_s.assign(streams.bibs.size(), 2.0);
        const timer::OperatorModel model = timer::first_model(streams, secs, 2.0, &known);
        timer::EditCosts edits;
        edits.lone_time.assign(streams.times.size(), 7.5);
        edits.lone_bib.assign(streams.bibs.size(), 7.5);
        if (c.signed_time >= 0) {
            edits.lone_time[static_cast<std::size_t>(c.signed_time)] = 6.0;
        }
        timer::StreamCheck check = lined_up(streams, c.lone, c.sure);
        check.more_than_slips = c.cascade;
        timer::follow_up(streams, secs, model, edits, &known, check);
        std::vector<int> places;
        for (const timer::Finding& f : check.findings) {
            places.push_back(f.place);
            const timer::AlignedStep& step = check.steps[static_cast<std::size_t>(f.step)];
            EXPECT_TRUE(step.time < 0 || step.bib < 0) << "a finding stands at a lone entry";
        }
        EXPECT_EQ(places, c.places_left);
        if (!check.findings.empty()) {
            EXPECT_EQ(check.findings.back().other_places, c.other_places);
        }
        // Every entry still in the line-up once.
        std::size_t times = 0;
        std::size_t bibs = 0;
        for (const timer::AlignedStep& step : check.steps) {
            times += step.time >= 0 ? 1 : 0;
            bibs += step.bib >= 0 ? 1 : 0;
        }
        EXPECT_EQ(times, streams.times.size());
        EXPECT_EQ(bibs, streams.bibs.size());
    }
}

}  // namespace
}  // namespace talvorn::testing
