// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/input_error.hpp"

namespace talvorn::results {

std::string InputError::describe() const {
    if (file.empty()) {
        return message;
    }
    std::string text = file;
    if (line > 0) {
        text.append(":").append(std::to_string(line));
    }
    text.append(": ").append(message);
    return text;
}

}  // namespace talvorn::results
