// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The chute's queue as the line-up reads it: its pace, read from the race,
// and how likely each entry is where the queue stands. Not for other callers
// than the chute's line-up (merge_chute_lineup.cpp).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "results/merge_chute_lineup.hpp"

namespace talvorn::results::chute {

// How often a chute lets a runner by unentered, and enters a bib that no
// timer pressed for (both timers missed the runner), in the line-up's
// costs (natural log of how unlikely).
constexpr double kMissedBibCost = 4.6;       // about one runner in a hundred
constexpr double kBibWithoutTimeCost = 8.0;  // about one in three thousand

// How long the recorder takes for one runner, or for several in a row (a
// runner let by takes a service too): the shortest gaps between entries
// are runners waiting, one service apart, and their spread as it comes,
// smoothed, is a service's; several in a row are its sums.
struct ServiceShape {
    double bin_s = 0.02;
    std::vector<std::vector<double>> density;  // [served - 1][bin]
    double mean_s = 0;
    double spread_s = 0;
    // The density of `served` services in a row taking `seconds`.
    double of(int served, double seconds) const;
};

// The service from the gaps between entries: its mean and spread, and
// its shape when the race has enough queued entries to show it.
void estimate_service(const std::vector<timer::StreamBib>& bibs, ChutePace& pace);
// The walk from the entries the recorder was free for, each with the time
// `time_of` gives its bib (negative: none).
void estimate_walk(const std::vector<ChuteTime>& times, const std::vector<timer::StreamBib>& bibs,
                   const std::function<int(std::size_t)>& time_of, ChutePace& pace);
// A first guess of the walk, from the race's first entries.
void first_guess_walk(const std::vector<ChuteTime>& times,
                      const std::vector<timer::StreamBib>& bibs, ChutePace& pace);

// Where the recorder stands after an entry: its stamp, and the runners let
// by since (each took a service too).
struct Queue {
    std::optional<std::int64_t> last_entry_us;
    int let_by = 0;
};

class Scorer {
  public:
    Scorer(const std::vector<ChuteTime>& times, const std::vector<timer::StreamBib>& bibs,
           const ChutePace& pace, const ChuteKnowledge* known)
        : times_(times), bibs_(bibs), pace_(pace), known_(known) {}

    // The cost of bib j entered for time i, the queue standing as it does.
    double pair(const Queue& queue, std::size_t i, std::size_t j) const {
        return pair_at(queue, timer::stamp_seconds(times_[i].stamp_us), j);
    }

    // Bib j entered for a runner no timer pressed for, between times i - 1
    // and i: it crossed between their presses.
    double without_time(const Queue& queue, std::size_t i, std::size_t j) const {
        const std::size_t n = times_.size();
        if (n == 0) {
            return kBibWithoutTimeCost;
        }
        const double after = i > 0 ? timer::stamp_seconds(times_[i - 1].stamp_us)
                                   : timer::stamp_seconds(times_[0].stamp_us);
        const double before = i < n ? timer::stamp_seconds(times_[i].stamp_us) : after;
        return kBibWithoutTimeCost + pair_at(queue, 0.5 * (after + before), j);
    }

    // How unlikely the entry of bib j is, for a runner who pressed at
    // `press`: the runner reached the recorder a walk after the press; the
    // recorder entered it a service after the later of that and its being
    // free (a service after the entry before, one more for each runner let
    // by since).
    double pair_at(const Queue& queue, double press, std::size_t j) const;

    static double taken_in(const ChuteTime& t) {
        return t.optional ? std::log1p(t.double_odds) : 0;
    }
    static double left_out(const ChuteTime& t) {
        return std::log1p(t.double_odds) - std::log(std::max(t.double_odds, 1e-9));
    }

    // A whole line-up's cost, its steps scored as line_up_chute chose them.
    double path(const std::vector<timer::AlignedStep>& steps,
                const std::vector<bool>& dropped) const {
        Queue queue;
        double total = 0;
        std::size_t times_before = 0;  // the times of the steps before
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const auto& s = steps[k];
            times_before += s.time >= 0 ? 1 : 0;
            if (s.time >= 0 && dropped[k]) {
                total += left_out(times_[static_cast<std::size_t>(s.time)]);
            } else if (s.time >= 0 && s.bib >= 0) {
                total +=
                    pair(queue, static_cast<std::size_t>(s.time), static_cast<std::size_t>(s.bib)) +
                    taken_in(times_[static_cast<std::size_t>(s.time)]);
                queue = {bibs_[static_cast<std::size_t>(s.bib)].stamp_us, 0};
            } else if (s.time >= 0) {
                total += kMissedBibCost + taken_in(times_[static_cast<std::size_t>(s.time)]);
                ++queue.let_by;
            } else {
                total += without_time(queue, times_before, static_cast<std::size_t>(s.bib));
                queue = {bibs_[static_cast<std::size_t>(s.bib)].stamp_us, 0};
            }
        }
        return total;
    }

  private:
    const std::vector<ChuteTime>& times_;
    const std::vector<timer::StreamBib>& bibs_;
    const ChutePace& pace_;
    const ChuteKnowledge* known_;
};

// The walk, mean and spread, that makes the line-up `steps` likeliest
// (`dropped`: the times it left out).
void fit_walk(const std::vector<ChuteTime>& times, const std::vector<timer::StreamBib>& bibs,
              const std::vector<timer::AlignedStep>& steps, const std::vector<bool>& dropped,
              const ChuteKnowledge* known, ChutePace& pace);
void fit_walk(const std::vector<ChuteTime>& times, const std::vector<timer::StreamBib>& bibs,
              const ChuteLineup& lineup, const ChuteKnowledge* known, ChutePace& pace);

}  // namespace talvorn::results::chute
