// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "screen/input_event.hpp"
#include "screen/key_record.hpp"

namespace talvorn::screen {

// The editing key number of a named key (Left 3, Tab 8, ...); none for the
// keys that are no editing keys.
std::optional<std::uint8_t> editing_key_number(KeyName name);

// The key record a key read outside an entry gives.
KeyRecord key_record_of(const KeyInput& key);

// A single button went down, with no motion: a click (not a drag, nor two
// buttons at once, nor a release).
bool is_single_click(std::uint16_t type);

}  // namespace talvorn::screen
