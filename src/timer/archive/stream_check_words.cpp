// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_check_words.hpp"

#include <cstdio>

namespace talvorn::timer {

namespace {

// Turns one finding into a single line of English. finding_line starts with the place and the
// proposed repair as worded by slip_words, adds a clause for each piece of evidence the finding
// carries, and closes with the race's typical lag and spread so the figures can be compared. An
// absent optional leaves its clause out. Durations pass through seconds_text, which rounds to one
// decimal.
std::string seconds_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

}  // namespace

const char* slip_words(SlipKind kind) {
    switch (kind) {
        case SlipKind::MissingTime:
            return "missing time";
        case SlipKind::ExtraTime:
            return "extra time";
        case SlipKind::MissingBib:
            return "missing bib";
        case SlipKind::ExtraBib:
            return "extra bib";
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a new kind has no words.
    return "";
}

std::string finding_line(const Finding& f, const StreamCheck& check) {
    std::string line = "place " + std::to_string(f.place) + ": " + slip_words(f.kind);
    if (f.alternative) {
        line += std::string(" (or ") + slip_words(*f.alternative) +
                ": nothing tells them apart, so nothing recorded is dropped)";
    }
    std::string lags;
    if (f.lag_before_s) {
        lags = seconds_text(*f.lag_before_s) + " before";
    }
    if (f.lag_after_s) {
        // Lags of 1.2 and 3.4 give "1.2 s before and 3.4 s after"; with only the second, the "and"
        // is left out.
        lags += (lags.empty() ? "" : " and ") + seconds_text(*f.lag_after_s) + " after";
    }
    if (!lags.empty()) {
        line += "; lags " + lags + " once repaired";
    }
    if (f.recorded_lag_s) {
        line += "; as recorded this place's lag is " + seconds_text(*f.recorded_lag_s);
    }
    if (f.clicked_before_time) {
        line += "; a bib was clicked before its time was taken";
    }
    if (f.neighbour_gap_s) {
        // A missing bib is found at a time that stands alone, so its gap is between SPACEs, as for
        // an extra time.
        const bool time = f.kind == SlipKind::ExtraTime || f.kind == SlipKind::MissingBib;
        line += std::string("; ") + (time ? "SPACE" : "click") + " " +
                seconds_text(*f.neighbour_gap_s) + " from the nearest other";
    }
    line += "; the race's lag is " + seconds_text(check.typical_lag_s) + ", spread " +
            seconds_text(check.lag_spread_s);
    return line;
}

}  // namespace talvorn::timer
