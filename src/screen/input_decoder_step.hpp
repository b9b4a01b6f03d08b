// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace talvorn::screen {

// What one byte did to the sequence a reader of the decoder is reading: it
// goes on, it ended it, or it is no part of it (the sequence is dropped and
// the byte decoded afresh).
enum class Step : std::uint8_t { More, Done, Cut };

}  // namespace talvorn::screen
