// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace talvorn::platform {

// The kernel's id of this boot (/proc/sys/kernel/random/boot_id): monotonic
// clock readings compare only between processes of one boot. Empty when the
// system does not say.
std::string read_boot_id();

}  // namespace talvorn::platform
