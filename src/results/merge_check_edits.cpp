// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/merge_check_edits.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace talvorn::results {

void start_check_edits(CheckEdits& edits, timer::StreamCheck check) {
    edits.both_timers_kept.clear();
    edits.lone_bibs_kept.clear();
    edits.rejoined.clear();
    edits.check = std::move(check);
    std::stable_sort(
        edits.check.findings.begin(), edits.check.findings.end(),
        [](const timer::Finding& a, const timer::Finding& b) { return a.step < b.step; });
}

void rejoin_cancelling_edits(CheckEdits& edits, const std::function<bool(int)>& doubtful_time) {
    constexpr int kReach = 12;
    auto& findings = edits.check.findings;
    auto& steps = edits.check.steps;
    std::size_t k = 0;
    while (k + 1 < findings.size()) {
        const timer::Finding& a = findings[k];
        const timer::Finding& b = findings[k + 1];
        auto bib_alone = [](const timer::Finding& f) {
            return f.kind == timer::SlipKind::MissingTime || f.kind == timer::SlipKind::ExtraBib;
        };
        const bool opposite = bib_alone(a) != bib_alone(b);
        const int time_step = bib_alone(a) ? b.step : a.step;
        if (!opposite || b.step <= a.step || b.step - a.step > kReach ||
            doubtful_time(steps[static_cast<std::size_t>(time_step)].time)) {
            ++k;
            continue;
        }
        // The times and the bibs between the two, paired one for one again.
        std::vector<timer::AlignedStep> paired;
        std::vector<int> times;
        std::vector<int> bibs;
        for (int step = a.step; step <= b.step; ++step) {
            const auto& s = steps[static_cast<std::size_t>(step)];
            if (s.time >= 0) {
                times.push_back(s.time);
            }
            if (s.bib >= 0) {
                bibs.push_back(s.bib);
            }
        }
        for (std::size_t p = 0; p < times.size() && p < bibs.size(); ++p) {
            paired.push_back({times[p], bibs[p]});
        }
        const int first = a.step;
        const int removed = (b.step - a.step + 1) - static_cast<int>(paired.size());
        steps.erase(steps.begin() + a.step, steps.begin() + b.step + 1);
        steps.insert(steps.begin() + first, paired.begin(), paired.end());
        findings.erase(findings.begin() + static_cast<std::ptrdiff_t>(k),
                       findings.begin() + static_cast<std::ptrdiff_t>(k) + 2);
        for (std::size_t later = k; later < findings.size(); ++later) {
            findings[later].step -= removed;
        }
        edits.rejoined.push_back({first, first + static_cast<int>(paired.size()) - 1});
        k = k > 0 ? k - 1 : 0;
    }
}

}  // namespace talvorn::results
