// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/file_system.hpp"
#include "results/input_error.hpp"

namespace talvorn::results {

// The whole contents of an input file, or why it could not be read. A file
// over `most_bytes` is refused before it is read (and one that grows past it
// while being read), its error saying `too_big`.
std::variant<std::string, InputError> read_whole_file(platform::FileSystem& fs,
                                                      const std::string& path,
                                                      std::uint64_t most_bytes = UINT64_MAX,
                                                      std::string_view too_big = {});

}  // namespace talvorn::results
