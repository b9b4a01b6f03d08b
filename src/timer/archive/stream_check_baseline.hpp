// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace talvorn::timer {

// The lag's baseline at each of `at_s` (click moments, in order), read from
// the lags of the clicks the hand was free for (`free_s` their moments, in
// order, `free_lag_s` their lags). A free click's lag is the baseline and a
// tremor; the baseline drifts smoothly, so each moment takes a straight line
// through the free lags nearest it in time, those far off the line left out.
// Where no click was free, `fallback_s`.
std::vector<double> smoothed_free_lags(const std::vector<double>& free_s,
                                       const std::vector<double>& free_lag_s,
                                       const std::vector<double>& at_s, double fallback_s);

}  // namespace talvorn::timer
