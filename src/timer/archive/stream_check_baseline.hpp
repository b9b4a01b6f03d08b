// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace talvorn::timer {

// What one click says of the lag's baseline at its moment: a click the hand
// was free for came at the baseline and a tremor; one the hand was queued
// for came when the hand allowed and says nothing of it.
struct LagReading {
    bool free = false;
    double lag_s = 0;
};

// The baseline at each click moment `at_s` (in order), from what each click
// says (same index). The baseline walks slowly, so a smoother run forward and
// back along the race weighs each free lag by how near it lies, and a free
// lag far off what the others say (a click that waited on a slow page turn,
// one paired with another runner's time) is left out. Where no click was
// free, `fallback_s`. With `doubt_s`, also how far off the baseline may be
// at each click (one deviation): small beside a free lag, large where the
// nearest free lags are minutes away.
std::vector<double> smoothed_baseline(const std::vector<double>& at_s,
                                      const std::vector<LagReading>& readings, double fallback_s,
                                      std::vector<double>* doubt_s = nullptr);

// The tremor of the free lags: how far one free click's lag falls from the
// baseline, read from the steps between consecutive ones (the baseline
// hardly moves between them), never finer than a hand's.
double free_lag_tremor_s(const std::vector<LagReading>& readings);

}  // namespace talvorn::timer
