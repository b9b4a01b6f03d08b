// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_error.hpp"

#include <cstring>

namespace talvorn::platform {

std::string FileError::describe() const {
    // Appended piece by piece: GCC 12 misreads a chain of + here (-Wrestrict).
    std::string text = "cannot ";
    text.append(operation).append(" ").append(path);
    if (error_number != 0) {
        text += ": ";
        text += std::strerror(error_number);
    }
    return text;
}

}  // namespace talvorn::platform
