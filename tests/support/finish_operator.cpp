// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/finish_operator.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "timer/model/bib_grid_layout.hpp"
#include "timer/model/finish_table.hpp"

namespace talvorn::testing {
namespace {

constexpr double kPressS = 0.05;  // a finger presses a key no quicker than this
constexpr double kKnotS = 5.0;    // the lag's baseline moves at these steps
constexpr double kLowestLagS = 1.0;
constexpr double kHighestLagS = 12.0;
constexpr double kBurstsPerKnot = kKnotS / 240.0;  // about one catch-up in four minutes

double uniform(std::mt19937& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

std::int64_t micros(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * 1e6));
}

int page_of(int cell) {
    return (cell - 1) / timer::kCellsPerPage;
}

// The cells that touch `cell` on the screen.
std::vector<int> neighbours_of(int cell) {
    std::vector<int> out;
    for (const int c : {cell - 1, cell + 1, cell - timer::kGridLines, cell + timer::kGridLines}) {
        if (c >= 1 && c <= timer::kGridCellCount && neighbouring_cells(cell, c)) {
            out.push_back(c);
        }
    }
    return out;
}

std::set<int> cells_that_never_finish(const CrossingField& field) {
    std::set<int> cells;
    for (int bib = 1; bib <= field.entries; ++bib) {
        cells.insert(bib);
    }
    for (const Crossing& c : field.runners) {
        cells.erase(c.bib);
    }
    return cells;
}

bool lands_on_a_neighbour(OperatorSlip slip) {
    return slip == OperatorSlip::StrayClick || slip == OperatorSlip::WrongThenRight;
}

bool has_free_neighbour(const CrossingField& field, const std::set<int>& free, int runner) {
    const int cell = field.runners[static_cast<std::size_t>(runner)].bib;
    const auto near = neighbours_of(cell);
    return std::any_of(near.begin(), near.end(), [&](int c) { return free.count(c) != 0; });
}

// The lag's baseline over the race: a slow random walk kept between 1 and
// 12 s, now and then dropping by half or more within a few steps (the
// operator hurries to catch up), read between its knots in straight lines.
class LagPath {
  public:
    LagPath(double start_s, double until_s, std::mt19937& random) {
        double lag = start_s;
        int burst = 0;
        double burst_to = 0;
        for (double t = 0; t <= until_s + kKnotS; t += kKnotS) {
            knots_.push_back(lag);
            if (burst == 0 && uniform(random, 0, 1) < kBurstsPerKnot) {
                burst = 3;
                burst_to = std::max(kLowestLagS, lag * uniform(random, 0.3, 0.6));
            }
            if (burst > 0) {
                lag += (burst_to - lag) / burst;
                --burst;
            } else {
                lag += std::normal_distribution<double>(0.03, 0.3)(random);
            }
            // Reflected at the bounds, so the walk never sticks to one.
            if (lag < kLowestLagS) {
                lag = 2 * kLowestLagS - lag;
            }
            if (lag > kHighestLagS) {
                lag = 2 * kHighestLagS - lag;
            }
        }
    }
    double at(double t_s) const {
        const double k = std::clamp(t_s / kKnotS, 0.0, static_cast<double>(knots_.size() - 1));
        const auto i = static_cast<std::size_t>(k);
        if (i + 1 >= knots_.size()) {
            return knots_.back();
        }
        const double f = k - static_cast<double>(i);
        return knots_[i] * (1 - f) + knots_[i + 1] * f;
    }

  private:
    std::vector<double> knots_;
};

template <typename Plan>
bool planned(const std::vector<Plan>& plans, decltype(Plan{}.slip) kind, int runner) {
    return std::any_of(plans.begin(), plans.end(),
                       [&](const Plan& p) { return p.slip == kind && p.runner == runner; });
}

bool corrected(const std::vector<PlannedCorrection>& plans, OnTheSpot kind, int runner) {
    return std::any_of(plans.begin(), plans.end(), [&](const PlannedCorrection& p) {
        return p.kind == kind && p.runner == runner;
    });
}

class Simulation {
  public:
    Simulation(const CrossingField& field, const OperatorTraits& traits, std::int64_t start_us)
        : traits_(traits),
          random_(traits.seed),
          lag_(traits.start_lag_s, field.runners.empty() ? 0 : field.runners.back().at_s + 60,
               random_),
          start_us_(start_us) {
        strays_ = cells_that_never_finish(field);
    }

    int push(OperatorAction action) {
        run_.actions.push_back(action);
        return static_cast<int>(run_.actions.size()) - 1;
    }
    int space(double at_s, int runner) {
        return push({OperatorAction::Kind::Space, stamp(at_s), 0, -1, runner, 0});
    }
    // The hand's next action, no sooner than `want_s` and a service time
    // (and the page turn to `cell`, when it is on another page) after the last.
    double hand_at(double want_s, int cell) {
        double service = traits_.service_s * uniform(random_, 0.9, 1.1);
        if (cell > 0 && last_cell_ > 0 && page_of(cell) != page_of(last_cell_)) {
            service += uniform(random_, 0.3, 0.8);
        }
        if (cell > 0) {
            last_cell_ = cell;
        }
        hand_s_ = std::max(want_s, hand_s_ + service);
        return hand_s_;
    }
    int click(double at_s, int cell, int runner, double baseline) {
        return push({OperatorAction::Kind::Click, stamp(at_s), cell, -1, runner, baseline});
    }
    int correct(OperatorAction::Kind kind, double at_s, int target, int cell = 0) {
        return push({kind, stamp(at_s), cell, target, -1, 0});
    }
    // A neighbouring cell whose bib did not finish, still on the grid: 0 when none is left.
    int neighbour_of(int cell) {
        std::vector<int> near;
        for (const int c : neighbours_of(cell)) {
            if (strays_.count(c) != 0) {
                near.push_back(c);
            }
        }
        if (near.empty()) {
            return 0;
        }
        const int c = near[random_() % near.size()];
        strays_.erase(c);
        return c;
    }
    // A click meant for the runner at `cell` that lands on a neighbour (on
    // "Unk1" when no neighbour is left on the grid).
    int stray(double at_s, int cell, double baseline) {
        const int wrong = neighbour_of(cell);
        if (wrong == 0) {
            return push({OperatorAction::Kind::Unknown, stamp(at_s), 0, -1, -1, baseline});
        }
        return click(at_s, wrong, -1, baseline);
    }
    // The hand acted at `at_s` on its own, sooner than its service time.
    void hand_was(double at_s) { hand_s_ = std::max(hand_s_, at_s); }

    std::mt19937& random() { return random_; }
    const LagPath& lag() const { return lag_; }
    OperatorRun& run() { return run_; }
    double hand_s() const { return hand_s_; }

  private:
    std::int64_t stamp(double at_s) const { return start_us_ + micros(at_s); }

    const OperatorTraits& traits_;
    std::mt19937 random_;
    LagPath lag_;
    std::int64_t start_us_;
    std::set<int> strays_;  // cells of bibs that never finish
    OperatorRun run_;
    double hand_s_ = 0;
    int last_cell_ = 0;
};

}  // namespace

bool neighbouring_cells(int a, int b) {
    if (a < 1 || b < 1 || page_of(a) != page_of(b)) {
        return false;
    }
    const timer::ScreenPosition pa = timer::grid_cell_position(a);
    const timer::ScreenPosition pb = timer::grid_cell_position(b);
    return (pa.column == pb.column && std::abs(pa.line - pb.line) == 1) ||
           (pa.line == pb.line && std::abs(pa.column - pb.column) == timer::kGridCellWidth);
}

bool has_free_neighbour(const CrossingField& field, int runner) {
    return has_free_neighbour(field, cells_that_never_finish(field), runner);
}

OperatorTraits random_operator(std::mt19937& random) {
    OperatorTraits traits;
    traits.service_s = uniform(random, 0.55, 1.0);
    traits.start_lag_s = uniform(random, 2.5, 3.5);
    traits.seed = static_cast<std::uint32_t>(random());
    return traits;
}

std::vector<PlannedSlip> random_slips(const CrossingField& field, int count, std::mt19937& random) {
    const int n = static_cast<int>(field.runners.size());
    const std::set<int> free = cells_that_never_finish(field);
    std::vector<PlannedSlip> slips;
    for (int k = 0; k < count; ++k) {
        // The kind first, so that every kind comes as often; then a runner it fits.
        PlannedSlip p;
        p.slip = static_cast<OperatorSlip>(random() % 5);
        const bool missed =
            p.slip == OperatorSlip::MissedSpace || p.slip == OperatorSlip::MissedClick;
        const bool in_a_bunch = random() % 2 == 0;  // for a missed one: half in a bunch, half not
        for (int tries = 0; tries < 1000; ++tries) {
            p.runner = 2 + static_cast<int>(random() % static_cast<unsigned>(n - 5));
            const bool fits =
                (!missed || crosses_close(field, p.runner, 1.0) == in_a_bunch) &&
                (!lands_on_a_neighbour(p.slip) || has_free_neighbour(field, free, p.runner)) &&
                std::all_of(slips.begin(), slips.end(), [&](const PlannedSlip& s) {
                    return std::abs(s.runner - p.runner) >= 3;
                });
            if (fits) {
                slips.push_back(p);
                break;
            }
        }
    }
    std::sort(slips.begin(), slips.end(),
              [](const PlannedSlip& a, const PlannedSlip& b) { return a.runner < b.runner; });
    return slips;
}

std::vector<PlannedCorrection> random_corrections(const CrossingField& field,
                                                  const std::vector<PlannedSlip>& slips,
                                                  std::mt19937& random) {
    const int n = static_cast<int>(field.runners.size());
    const int count = static_cast<int>(random() % 3);
    const std::set<int> free = cells_that_never_finish(field);
    std::vector<PlannedCorrection> out;
    for (int tries = 0; static_cast<int>(out.size()) < count && tries < 100; ++tries) {
        PlannedCorrection c{static_cast<OnTheSpot>(random() % 5),
                            1 + static_cast<int>(random() % static_cast<unsigned>(n - 2))};
        const bool wrong_cell =
            c.kind == OnTheSpot::WrongReplaced || c.kind == OnTheSpot::WrongDeleted;
        if (wrong_cell && !has_free_neighbour(field, free, c.runner)) {
            continue;
        }
        const bool apart =
            std::all_of(slips.begin(), slips.end(),
                        [&](const PlannedSlip& s) { return std::abs(s.runner - c.runner) >= 2; }) &&
            std::all_of(out.begin(), out.end(), [&](const PlannedCorrection& o) {
                return std::abs(o.runner - c.runner) >= 2;
            });
        if (apart) {
            out.push_back(c);
        }
    }
    return out;
}

OperatorRun operate(const CrossingField& field, const OperatorTraits& traits,
                    const std::vector<PlannedSlip>& slips,
                    const std::vector<PlannedCorrection>& corrections, std::int64_t start_us) {
    using Kind = OperatorAction::Kind;
    Simulation sim(field, traits, start_us);
    std::mt19937& random = sim.random();
    double last_space = -1;
    for (int r = 0; r < static_cast<int>(field.runners.size()); ++r) {
        const Crossing& runner = field.runners[static_cast<std::size_t>(r)];
        // SPACE goes down in the order the finger presses it, a second press included.
        const double space =
            std::max(runner.at_s + uniform(random, 0.05, 0.2), last_space + kPressS);
        last_space = space;
        if (!planned(slips, OperatorSlip::MissedSpace, r)) {
            sim.space(space, r);
        }
        const bool doubled = planned(slips, OperatorSlip::DoubleSpace, r) ||
                             corrected(corrections, OnTheSpot::DoubleSpaceDeleted, r);
        if (doubled) {
            const double again = space + uniform(random, 0.1, 0.3);
            const int extra = sim.space(again, -1);
            last_space = again;
            if (corrected(corrections, OnTheSpot::DoubleSpaceDeleted, r)) {
                // The hand leaves the grid to take the second time out.
                sim.correct(Kind::DeleteTime, sim.hand_at(again + uniform(random, 0.4, 1.0), 0),
                            extra);
            }
        }
        const double baseline = sim.lag().at(space);
        const double want =
            space + std::max(0.3, baseline + std::normal_distribution<double>(0, 0.12)(random));
        if (planned(slips, OperatorSlip::MissedClick, r)) {
            continue;  // the hand never moves for this runner
        }
        if (corrected(corrections, OnTheSpot::UnknownRunner, r)) {
            const double at = sim.hand_at(want, 0);
            sim.push({Kind::Unknown, start_us + micros(at), 0, -1, r, baseline});
            continue;
        }
        const bool wrong_first = planned(slips, OperatorSlip::WrongThenRight, r) ||
                                 corrected(corrections, OnTheSpot::WrongReplaced, r) ||
                                 corrected(corrections, OnTheSpot::WrongDeleted, r);
        if (wrong_first) {
            const double at = sim.hand_at(want, runner.bib);
            // Seen at once: the right bib follows the wrong one within a second or two.
            const double notice = uniform(random, 0.2, 0.8);
            const int wrong = sim.stray(at, runner.bib, baseline);
            if (corrected(corrections, OnTheSpot::WrongReplaced, r)) {
                // The wrong bib's slot picked, then the right cell clicked.
                const double pick = sim.hand_at(at + notice, 0);
                sim.correct(Kind::Pick, pick, wrong);
                const int replace =
                    sim.correct(Kind::Replace, sim.hand_at(pick, runner.bib), wrong, runner.bib);
                sim.run().actions[static_cast<std::size_t>(replace)].runner = r;
                continue;
            }
            if (corrected(corrections, OnTheSpot::WrongDeleted, r)) {
                sim.correct(Kind::DeleteBib, sim.hand_at(at + notice, 0), wrong);
            }
            sim.click(sim.hand_at(sim.hand_s() + notice, runner.bib), runner.bib, r, baseline);
            continue;
        }
        const double at = sim.hand_at(want, runner.bib);
        const int clicked = sim.click(at, runner.bib, r, baseline);
        if (planned(slips, OperatorSlip::StrayClick, r)) {
            // The hand slips onto a neighbouring number a moment later.
            const double stray = at + uniform(random, 0.12, 0.35);
            sim.stray(stray, runner.bib, baseline);
            sim.hand_was(stray);
        }
        if (corrected(corrections, OnTheSpot::DeleteUndone, r)) {
            const double gone = sim.hand_at(at + uniform(random, 0.3, 1.0), 0);
            sim.correct(Kind::DeleteBib, gone, clicked);
            sim.correct(Kind::Undo, sim.hand_at(gone, 0), clicked);
        }
    }
    OperatorRun run = std::move(sim.run());
    // Into stamp order, the corrections' targets following their actions.
    std::vector<int> order(run.actions.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = static_cast<int>(k);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return run.actions[static_cast<std::size_t>(a)].stamp_us <
               run.actions[static_cast<std::size_t>(b)].stamp_us;
    });
    std::vector<int> moved_to(order.size());
    std::vector<OperatorAction> sorted;
    for (std::size_t k = 0; k < order.size(); ++k) {
        moved_to[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
        sorted.push_back(run.actions[static_cast<std::size_t>(order[k])]);
    }
    for (OperatorAction& a : sorted) {
        if (a.target >= 0) {
            a.target = moved_to[static_cast<std::size_t>(a.target)];
        }
    }
    run.actions = std::move(sorted);
    run.slips = slips;
    run.corrections = corrections;
    run.service_s = traits.service_s;
    run.last_stamp_us = run.actions.empty() ? start_us : run.actions.back().stamp_us;
    return run;
}

}  // namespace talvorn::testing
