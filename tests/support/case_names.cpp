// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/case_names.hpp"

namespace talvorn::testing {

std::string case_name_from(std::string_view text, std::size_t index) {
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else {
            // One '_' per character, runs kept, so " 12" and "12 " stay apart.
            name += '_';
        }
    }
    if (name.empty()) {
        return "case_" + std::to_string(index);
    }
    return name;
}

}  // namespace talvorn::testing
