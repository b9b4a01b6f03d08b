// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "timer/archive/stream_check.hpp"

namespace talvorn::timer {

// "missing time", "extra time", "missing bib", "extra bib".
const char* slip_words(SlipKind kind);

// What a race director reads first, at most 80 characters: the results
// file's line, the kind, the bib and time on that line, and how sure.
// "place 41: missing time (bib 0123, 38:04.2 there), sure"
std::string finding_headline(const Finding& finding, const RaceStreams& streams);

// The evidence below it, indented: the lags either side once repaired, the
// lag as recorded, the nearest other entry of its stream, the support.
std::string finding_evidence(const Finding& finding);

// A race whose findings are a cascade, said once instead.
std::string cascade_line(const StreamCheck& check);

// "place 12: missing time; ..." with all its evidence on one line, for
// benches and dumps.
std::string finding_line(const Finding& finding, const StreamCheck& check);

}  // namespace talvorn::timer
