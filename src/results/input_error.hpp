// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace talvorn::results {

// Why an input cannot be used: the file, the line (0 when no one line is at
// fault) and what is wrong, told to the organiser in one message.
struct InputError {
    std::string file;
    int line = 0;
    std::string message;

    // "entries.csv:12: bib "12a" is not a number from 1 to 9998"
    std::string describe() const;
};

}  // namespace talvorn::results
