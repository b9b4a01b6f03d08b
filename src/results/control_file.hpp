// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/drive_a.hpp"
#include "results/input_error.hpp"

namespace talvorn::results {

inline constexpr std::string_view kControlFileName = "TVCTL.DAT";

// The bibs file that the "I1" record of the control file names (64-byte
// records, the key in the first 2 bytes, the bibs name at offset 29, 25
// characters, blank padded), as a path to open. A diskette name "A:\NAME" is
// looked up in the root of drive A:, as the timer copies it there; a name
// that would leave that root is refused. `control_name` names the file in errors.
std::variant<std::string, InputError> bibs_file_from_control(
    std::string_view control_bytes, std::string_view control_name,
    const std::function<platform::DriveA()>& find_drive_a);

}  // namespace talvorn::results
