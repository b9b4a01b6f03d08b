// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty/slow_presses.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace talvorn::bench {

namespace {

using StageMedians = std::array<double, kSpaceStageNames.size()>;

StageMedians stage_medians(const std::vector<TracedPress>& presses) {
    StageMedians medians{};
    for (std::size_t s = 0; s < kSpaceStageNames.size(); ++s) {
        std::vector<double> values;
        for (const TracedPress& press : presses) {
            if (press.stages.traced) {
                values.push_back(press.stages.ms[s]);
            }
        }
        medians[s] = percentile(values, 50);
    }
    return medians;
}

// The stage that took the most beyond its usual share.
std::size_t stage_of_excess(const TracedPress& press, const StageMedians& medians) {
    std::size_t worst = 0;
    for (std::size_t s = 1; s < kSpaceStageNames.size(); ++s) {
        if (press.stages.ms[s] - medians[s] > press.stages.ms[worst] - medians[worst]) {
            worst = s;
        }
    }
    return worst;
}

bool run_queue_explains(const TracedPress& press, double usual_ms) {
    const double excess = press.whole_ms - usual_ms;
    return std::max(press.counts.timer_queued_ms, press.counts.harness_queued_ms) >= excess / 2;
}

double usual_whole(const std::vector<TracedPress>& presses) {
    std::vector<double> whole;
    for (const TracedPress& press : presses) {
        whole.push_back(press.whole_ms);
    }
    return percentile(whole, 50);
}

}  // namespace

void add_slow_press_figures(const std::string& row, const std::vector<TracedPress>& presses,
                            const std::vector<TracedPress>& baseline, double slow_ms,
                            Figures& out) {
    const std::string prefix = "crew_" + row + "_slow_";
    const StageMedians medians = stage_medians(baseline);
    const double usual = usual_whole(baseline);
    std::array<int, kSpaceStageNames.size()> in_stage{};
    int slow = 0;
    int untraced = 0;
    int queued = 0;
    for (const TracedPress& press : presses) {
        if (press.whole_ms <= slow_ms) {
            continue;
        }
        ++slow;
        if (!press.stages.traced) {
            ++untraced;
            continue;
        }
        ++in_stage[stage_of_excess(press, medians)];
        queued += run_queue_explains(press, usual) ? 1 : 0;
    }
    // What the rest of the machine wrote to the disk while a press was on
    // its way, for every press and for the slow ones.
    std::vector<double> written;
    std::vector<double> written_slow;
    for (const TracedPress& press : presses) {
        written.push_back(press.counts.disk_written_mb);
        if (press.whole_ms > slow_ms) {
            written_slow.push_back(press.counts.disk_written_mb);
        }
    }
    out["crew_" + row + "_disk_mb_median"] = percentile(written, 50);
    out[prefix + "disk_mb_median"] = percentile(written_slow, 50);
    out[prefix + "presses"] = slow;
    out[prefix + "untraced"] = untraced;
    out[prefix + "run_queue_explains"] = queued;
    for (std::size_t s = 0; s < kSpaceStageNames.size(); ++s) {
        out[prefix + "in_" + kSpaceStageNames[s]] = in_stage[s];
    }
    const auto slowest = std::max_element(
        presses.begin(), presses.end(),
        [](const TracedPress& a, const TracedPress& b) { return a.whole_ms < b.whole_ms; });
    if (slowest == presses.end()) {
        return;
    }
    const std::string top = "crew_" + row + "_slowest_";
    out[top + "ms"] = slowest->whole_ms;
    for (std::size_t s = 0; s < kSpaceStageNames.size(); ++s) {
        out[top + kSpaceStageNames[s] + "_ms"] = slowest->stages.ms[s];
    }
    out[top + "timer_queued_ms"] = slowest->counts.timer_queued_ms;
    out[top + "harness_queued_ms"] = slowest->counts.harness_queued_ms;
    out[top + "machine_cpu_stall_ms"] = slowest->counts.machine_cpu_stall_ms;
    out[top + "machine_steal_ms"] = slowest->counts.machine_steal_ms;
    out[top + "disk_written_mb"] = slowest->counts.disk_written_mb;
    out[top + "timer_faults"] = static_cast<double>(slowest->counts.timer_minor_faults +
                                                    slowest->counts.timer_major_faults);
}

void add_row_stage_figures(const std::string& row, const std::vector<TracedPress>& presses,
                           Figures& out) {
    for (std::size_t s = 0; s < kSpaceStageNames.size(); ++s) {
        std::vector<double> values;
        for (const TracedPress& press : presses) {
            if (press.stages.traced) {
                values.push_back(press.stages.ms[s]);
            }
        }
        const std::string name = "crew_" + row + "_stage_" + kSpaceStageNames[s];
        out[name + "_ms_median"] = percentile(values, 50);
        out[name + "_ms_p99"] = percentile(values, 99);
    }
}

void print_slow_presses(const std::string& row, const std::vector<TracedPress>& presses,
                        double slow_ms) {
    for (const TracedPress& press : presses) {
        if (press.whole_ms <= slow_ms) {
            continue;
        }
        std::fprintf(stderr, "slow %s run %d place %d: %.3f ms;", row.c_str(), press.run,
                     press.place, press.whole_ms);
        if (press.stages.traced) {
            for (std::size_t s = 0; s < kSpaceStageNames.size(); ++s) {
                std::fprintf(stderr, " %s %.3f", kSpaceStageNames[s], press.stages.ms[s]);
            }
        } else {
            std::fprintf(stderr, " untraced");
        }
        const PressCounts& c = press.counts;
        std::fprintf(stderr,
                     "; queued: timer %.3f (all threads %.3f) harness %.3f; faults %lld minor "
                     "%lld major; forced switches %lld; machine cpu stall %.3f io stall %.3f "
                     "steal %.1f; the disk wrote %.2f MB, %lld flushes\n",
                     c.timer_queued_ms, c.timer_queued_total_ms, c.harness_queued_ms,
                     static_cast<long long>(c.timer_minor_faults),
                     static_cast<long long>(c.timer_major_faults),
                     static_cast<long long>(c.timer_forced_switches), c.machine_cpu_stall_ms,
                     c.machine_io_stall_ms, c.machine_steal_ms, c.disk_written_mb,
                     static_cast<long long>(c.disk_flushes));
    }
}

}  // namespace talvorn::bench
