// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace talvorn::testing {

// Small helpers for tests that look at the files the program wrote.
std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, std::string_view bytes);
// The names in a directory (hidden ones too), to see that no temporary file is left.
std::set<std::string> directory_names(const std::filesystem::path& directory);

}  // namespace talvorn::testing
