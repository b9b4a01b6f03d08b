// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace talvorn::timer {

enum class FileLocation { CurrentDirectory, Diskette };

// What the operator sets on the set-up screen; kept from one race to the next.
// Names are stored as exactly 15 characters, blank padded; bibs as 4 digits.
struct RaceSettings {
    std::string race_name = "XC Race        ";
    std::string file_save_name = "TALVORN.TXT    ";
    std::string starting_bib = "0001";
    std::string ending_bib = "0333";
    FileLocation file_location = FileLocation::CurrentDirectory;
};

}  // namespace talvorn::timer
