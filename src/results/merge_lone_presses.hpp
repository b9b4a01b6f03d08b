// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The time merge's working parts, shared by merge_times.cpp and
// merge_lone_presses.cpp: not for other callers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvorn::results {

// How two stamp streams line up: per press, its partner in the other, -1 none.
struct Pairing {
    std::vector<int> backup_of;   // per primary press
    std::vector<int> primary_of;  // per backup press
};

// Odds at which a press is taken for no runner of its own (a double press,
// or a pair's second press one runner's); below, it waits for the bibs'
// count.
inline constexpr double kSureOdds = 4.0;

// What a press that one timer alone has was.
enum class LoneKind : std::uint8_t {
    Paired,    // not alone: both timers pressed for it
    Runner,    // a runner the other timer missed
    Double,    // the second press of a key struck twice
    Doubtful,  // either, and the stamps cannot tell
};

struct PressVerdict {
    LoneKind kind = LoneKind::Paired;
    // How much likelier a double press than a runner the other timer missed
    // (0 when no press of its own is near enough to have been doubled).
    double double_odds = 0;
    double gap_s = 0;  // from the press of its own stream it would double
};

// One stream's stamps (on the primary's clock), the other's, and who pairs
// with whom; `doubles` (empty = judge from the stamps) says which presses
// were a key struck twice.
struct StreamSide {
    const std::vector<std::int64_t>& own;
    const std::vector<std::int64_t>& other;
    std::vector<int>& partner;        // per own press
    std::vector<int>& other_partner;  // per other press
    const std::vector<bool>& doubles;
    // A pair takes this stream's time (the primary's): a doubtful press's
    // first then takes the other timer's press, so that, were it a double,
    // the runner keeps its first press's time. The backup's pairs take the
    // primary's time whichever press of the backup's they hold, so there
    // the pairing stands and the lone press is the doubtful one.
    bool pairs_take_own_time = true;
};

// How much later press i of `a` is than press j of `b` (both on one clock),
// as far as two hands pressing for one runner could differ: a finger presses
// again no sooner than about 0.05 s after its last press, so a press within
// 0.07 s of its own press before may have been held back (by a key struck
// twice, or a sprint), and up to a double press's longest gap of its
// lateness counts for nothing.
std::int64_t hands_difference(const std::vector<std::int64_t>& a, std::size_t i,
                              const std::vector<std::int64_t>& b, std::size_t j);

// Per press of `own` (stamps in order, `partner` its pairing with the other
// stream, -1 none), how much likelier it is the second press of a key struck
// twice than a runner the other timer missed, by its gap from the press
// before it alone.
std::vector<double> gap_double_odds(const std::vector<std::int64_t>& own,
                                    const std::vector<int>& partner);

// Per press of `side.own` paired with a press of the other stream, how much
// likelier the two are one runner's than two runners' that far apart, each
// timer missing one of them (a crossed miss); 0 for a press alone. Hands
// differ by `spread_s`; runners come as close as this race's gaps say.
std::vector<double> one_runner_odds(const StreamSide& side, double spread_s);

// Judges each lone press of `side.own` as a runner the other timer missed or
// a double press, by how likely each is: a double's second press comes
// 0.05 to 0.30 s after its first, most often 0.08 to 0.25 s, and the other
// timer's press then fits the first; a runner's comes at one of the race's
// own gaps between runners. A key is struck twice about a quarter as often
// as a hand misses a runner. A double whose second press was paired gives
// its partner to its first press.
std::vector<PressVerdict> judge_lone_presses(const StreamSide& side, double spread_s);

}  // namespace talvorn::results
