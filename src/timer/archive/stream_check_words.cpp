// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_check_words.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "timer/model/finish_table.hpp"
#include "timer/model/text_forms.hpp"

namespace talvorn::timer {

namespace {

constexpr std::size_t kLineWidth = 80;
constexpr const char* kIndent = "    ";
constexpr double kLargestSupportShown = 99;

// Tenths of a second, and never "-0.0".
std::string seconds_text(double value) {
    double tenths = std::round(value * 10) / 10;
    if (tenths == 0) {
        tenths = 0;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", tenths);
    return text;
}

std::string kind_words(const Finding& f) {
    std::string words = slip_words(f.kind);
    if (f.alternative) {
        words += std::string(" or ") + slip_words(*f.alternative);
    }
    return words;
}

bool is_time_kind(SlipKind kind) {
    return kind == SlipKind::ExtraTime || kind == SlipKind::MissingBib;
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

std::string finding_headline(const Finding& f, const RaceStreams& streams) {
    const auto slot = static_cast<std::size_t>(f.place - 1);
    std::string bib = "no bib";
    if (slot < streams.bibs.size()) {
        const int number = streams.bibs[slot].bib;
        bib = number == kUnknownRunnerBib ? "unknown runner" : "bib " + bib_digits(number);
    }
    std::string time = "no time";
    if (slot < streams.times.size()) {
        const ClockReading t = streams.times[slot].time;
        time = clock_form(t.minutes, t.seconds_tenths);
    }
    return "place " + std::to_string(f.place) + ": " + kind_words(f) + " (" + bib + ", " + time +
           " there), " + (f.sure ? "sure" : "uncertain");
}

std::string finding_evidence(const Finding& f) {
    std::vector<std::string> parts;
    if (f.lag_before_s || f.lag_after_s) {
        std::string lags = "lag";
        if (f.lag_before_s) {
            lags += " " + seconds_text(*f.lag_before_s) + " before";
        }
        if (f.lag_after_s) {
            lags += std::string(f.lag_before_s ? "," : "") + " " + seconds_text(*f.lag_after_s) +
                    " after";
        }
        parts.push_back(lags + " once repaired");
    }
    if (f.recorded_lag_s) {
        parts.push_back(seconds_text(*f.recorded_lag_s) + " as recorded");
    }
    if (f.neighbour_gap_s) {
        parts.push_back(std::string(is_time_kind(f.kind) ? "SPACE" : "click") + " gap " +
                        seconds_text(*f.neighbour_gap_s));
    }
    if (f.clicked_before_time) {
        parts.push_back("a bib came before its SPACE");
    }
    char support[32];
    if (std::isfinite(f.support) && f.support < kLargestSupportShown) {
        std::snprintf(support, sizeof support, "support %.1f", f.support);
    } else {
        std::snprintf(support, sizeof support, "support over %.0f", kLargestSupportShown);
    }
    parts.emplace_back(support);
    // Indented, and wrapped at the parts so that no line runs past 80.
    std::string text;
    std::size_t line_start = 0;
    for (const std::string& part : parts) {
        const bool first = text.empty();
        if (!first && text.size() - line_start + 2 + part.size() > kLineWidth) {
            text += ";\n";
            line_start = text.size();
            text += kIndent + part;
        } else {
            text += (first ? kIndent : "; ") + part;
        }
    }
    return text;
}

std::string cascade_line(const StreamCheck& check) {
    return "times and bibs part at " + std::to_string(check.findings.size()) +
           " places, more than slips explain: nothing repaired";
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
        line += std::string("; ") + (is_time_kind(f.kind) ? "SPACE" : "click") + " " +
                seconds_text(*f.neighbour_gap_s) + " from the nearest other";
    }
    line += "; the race's lag is " + seconds_text(check.typical_lag_s) + ", spread " +
            seconds_text(check.lag_spread_s);
    return line + (f.sure ? "; sure" : "; uncertain");
}

}  // namespace talvorn::timer
