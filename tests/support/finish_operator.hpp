// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "support/finish_crossings.hpp"

namespace talvorn::testing {

// One person timing a field of crossings: a finger on SPACE a moment after
// each runner crosses, and a mouse hand that clicks the runner's bib on the
// grid some seconds later. The hand is a queue: a click comes at its
// runner's SPACE plus the operator's lag, and never sooner than the hand's
// own service time after its previous action (more when the bib is on another
// grid page), so in a pack the lag climbs and afterwards drains. The lag's
// baseline wanders over the race, with now and then a burst of catching up.

// The slips the check must find: left in the race as the operator made them.
enum class OperatorSlip { MissedSpace, DoubleSpace, MissedClick, StrayClick, WrongThenRight };

// Slips put right on the spot: the race stays sound, but each correction
// takes its own time on the hand.
enum class OnTheSpot {
    WrongReplaced,
    WrongDeleted,
    DoubleSpaceDeleted,
    UnknownRunner,
    DeleteUndone
};

struct PlannedSlip {
    OperatorSlip slip = OperatorSlip::MissedSpace;
    int runner = 0;  // 0-based, in crossing order
};

struct PlannedCorrection {
    OnTheSpot kind = OnTheSpot::WrongReplaced;
    int runner = 0;
};

struct OperatorTraits {
    double service_s = 0.75;   // the hand, from one click to the next at best
    double start_lag_s = 3.0;  // the lag's baseline when the first runner comes
    std::uint32_t seed = 1;    // for everything the operator does
};

// Service 0.55 to 1 s, a first lag near 3 s.
OperatorTraits random_operator(std::mt19937& random);

// Whether two grid cells touch on the screen: on one page, one line or one
// grid column apart.
bool neighbouring_cells(int a, int b);
// Whether the runner's cell has a neighbour whose bib never finishes.
bool has_free_neighbour(const CrossingField& field, int runner);

// `count` slips of random kinds at runners well apart (never the first two or
// the last three); half of the missed SPACEs and clicks fall on runners
// within a second of another. A click that lands on a neighbouring cell is
// planted only at a runner whose cell has a neighbour whose bib never finishes.
std::vector<PlannedSlip> random_slips(const CrossingField& field, int count, std::mt19937& random);
// 0 to 2 corrections on the spot, away from the slips.
std::vector<PlannedCorrection> random_corrections(const CrossingField& field,
                                                  const std::vector<PlannedSlip>& slips,
                                                  std::mt19937& random);

// One thing the operator did. A correction names the action whose entry it
// corrects; the journal writer finds that entry's slot as the race stands.
struct OperatorAction {
    enum class Kind { Space, Click, Unknown, DeleteTime, DeleteBib, Pick, Replace, Undo };
    Kind kind = Kind::Space;
    std::int64_t stamp_us = 0;
    int cell = 0;     // Click, Replace: the grid cell
    int target = -1;  // DeleteTime, DeleteBib, Pick, Replace: index of the corrected action
    int runner = -1;  // the runner it records; -1 a second SPACE or a stray click
    double baseline_lag_s = 0;  // Click, Unknown: the lag's baseline for its runner
};

struct OperatorRun {
    std::vector<OperatorAction> actions;  // in stamp order
    std::vector<PlannedSlip> slips;
    std::vector<PlannedCorrection> corrections;
    double service_s = 0;
    std::int64_t last_stamp_us = 0;
};

// The operator's whole race on the field: every crossing happens at
// `start_us` plus its `at_s` on this operator's monotonic clock. A backup
// timer is a second call on the same field with its own traits, slips and
// seed; its journal may start its race clock at another instant (pass that
// to JournalledRaces::write), as two crews' clocks never start together.
OperatorRun operate(const CrossingField& field, const OperatorTraits& traits,
                    const std::vector<PlannedSlip>& slips,
                    const std::vector<PlannedCorrection>& corrections, std::int64_t start_us);

}  // namespace talvorn::testing
