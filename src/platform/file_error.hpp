// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace talvorn::platform {

// What failed and where: the operation, the file and the system's reason.
struct FileError {
    std::string operation;  // "create", "write", "sync", "close", "rename", "open", "read", ...
    std::string path;
    int error_number = 0;  // errno

    // "cannot write /race/TALVORN.TXT: No space left on device"
    std::string describe() const;
};

}  // namespace talvorn::platform
