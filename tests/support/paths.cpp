// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/paths.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace talvorn::testing {

// Lets mkdtemp fill in the pattern's X characters in place, so the string then holds the
// directory's real name; the destructor deletes the tree.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvorn-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner rights return first, as entries cannot be removed from a directory without them.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace talvorn::testing
