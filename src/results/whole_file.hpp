// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <variant>

#include "platform/file_system.hpp"
#include "results/input_error.hpp"

namespace talvorn::results {

// The whole contents of an input file, or why it could not be read.
std::variant<std::string, InputError> read_whole_file(platform::FileSystem& fs,
                                                      const std::string& path);

}  // namespace talvorn::results
