// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "timer/archive/stream_check.hpp"

namespace talvorn::timer {

// "missing time", "extra time", "missing bib", "extra bib".
const char* slip_words(SlipKind kind);

// "place 12: missing time; ..." with its evidence in words.
std::string finding_line(const Finding& finding, const StreamCheck& check);

}  // namespace talvorn::timer
