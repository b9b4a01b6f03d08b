// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/cp437.hpp"

namespace talvorn::screen {

// The screen's cells hold code page 437 bytes; the terminal shows Unicode. One module does
// the mapping for the screen and the printer alike.
using platform::append_utf8;
using platform::cp437_from_utf8;
using platform::cp437_to_unicode;
using platform::cp437_to_utf8;
using platform::unicode_to_cp437;

}  // namespace talvorn::screen
