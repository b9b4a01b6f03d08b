// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream_check/baseline_error.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "stream_check/tally.hpp"
#include "timer/archive/stream_check_model.hpp"

namespace talvorn::bench {
namespace {

double mean_of(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

double share_over(const std::vector<double>& v, double limit) {
    const auto over = std::count_if(v.begin(), v.end(), [limit](double e) { return e > limit; });
    return v.empty() ? 0 : static_cast<double>(over) / static_cast<double>(v.size());
}

}  // namespace

void BaselineError::add(const BenchRace& race) {
    if (!race.streams || race.known.baseline_lag_s.size() != race.streams->bibs.size()) {
        return;
    }
    const timer::RaceStreams& s = *race.streams;
    const timer::StreamCheck oracle = timer::check_streams(s, &race.known);
    const timer::StreamSeconds secs = timer::seconds_of(s);
    const std::vector<double>& truth = race.known.baseline_lag_s;
    // The check's own model, refined from the oracle's pairs as the check
    // refines it from its own.
    timer::OperatorModel model = timer::first_model(s, secs, median_of(truth), nullptr);
    for (int round = 0; round < 3; ++round) {
        model = timer::refined_model(secs, oracle.steps, model, nullptr);
    }
    for (const timer::AlignedStep& step : oracle.steps) {
        if (step.time < 0 || step.bib < 0) {
            continue;
        }
        const auto j = static_cast<std::size_t>(step.bib);
        const double hand_free = secs.hand_s[j] + race.known.service_s;
        const bool queued = hand_free > secs.time_s[static_cast<std::size_t>(step.time)] + truth[j];
        const double error = model.baseline_s[j] - truth[j];
        (queued ? queued_s : free_s).push_back(std::fabs(error));
        if (queued) {
            signed_queued_s.push_back(error);
        }
    }
}

void BaselineError::print(std::FILE* out, const char* prefix) const {
    std::fprintf(out, "%sbaseline_error_free_mean_s %.3f\n", prefix, mean_of(free_s));
    std::fprintf(out, "%sbaseline_error_free_over_half_s_percent %.2f\n", prefix,
                 100 * share_over(free_s, 0.5));
    std::fprintf(out, "%sbaseline_error_queued_mean_s %.3f\n", prefix, mean_of(queued_s));
    std::fprintf(out, "%sbaseline_error_queued_bias_s %.3f\n", prefix, mean_of(signed_queued_s));
    std::fprintf(out, "%sbaseline_error_queued_over_half_s_percent %.2f\n", prefix,
                 100 * share_over(queued_s, 0.5));
}

void trace_race(std::FILE* out, const BenchRace& race) {
    if (!race.streams) {
        return;
    }
    const timer::RaceStreams& s = *race.streams;
    const timer::StreamSeconds secs = timer::seconds_of(s);
    const timer::StreamCheck check = timer::check_streams(s, nullptr);
    const timer::StreamCheck oracle = timer::check_streams(s, &race.known);
    timer::OperatorModel model = timer::first_model(s, secs, check.typical_lag_s, nullptr);
    for (int round = 0; round < 3; ++round) {
        model = timer::refined_model(secs, check.steps, model, nullptr);
    }
    std::fprintf(out, "service %.2f s (true %.2f s)\n", model.service_s, race.known.service_s);
    const std::size_t steps = std::max(check.steps.size(), oracle.steps.size());
    for (std::size_t k = 0; k < steps; ++k) {
        const auto show = [&](const std::vector<timer::AlignedStep>& lineup) {
            if (k >= lineup.size()) {
                std::fprintf(out, "%30s", "");
                return;
            }
            const timer::AlignedStep st = lineup[k];
            std::fprintf(out, " t%4d b%4d", st.time, st.bib);
            if (st.time >= 0 && st.bib >= 0) {
                const auto j = static_cast<std::size_t>(st.bib);
                std::fprintf(out, " lag %5.2f free %5.2f",
                             secs.click_s[j] - secs.time_s[static_cast<std::size_t>(st.time)],
                             secs.click_s[j] - secs.hand_s[j]);
            } else {
                std::fprintf(out, "%22s", "-- edit --");
            }
        };
        std::fprintf(out, "%4zu", k);
        show(check.steps);
        show(oracle.steps);
        if (k < check.steps.size() && check.steps[k].bib >= 0) {
            const auto j = static_cast<std::size_t>(check.steps[k].bib);
            std::fprintf(out, " base %5.2f true %5.2f", model.baseline_s[j],
                         race.known.baseline_lag_s[j]);
        }
        std::fprintf(out, "\n");
    }
}

}  // namespace talvorn::bench
