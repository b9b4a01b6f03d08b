// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "crew/crew_reader.hpp"
#include "platform/file_system.hpp"
#include "results/input_error.hpp"

namespace talvorn::results {

// The desk's own copy of one station's stream, so that a server lost after
// the race loses nothing: DIR/NAME.stream, a first line
// "TALVORN CREW STREAM 1 ROLE <role>", then one line per entry, "R-L <journal
// line>". Each save replaces the file whole.
struct StationCopy {
    std::string name;
    std::string role;                        // as the station said it; "" unknown
    std::vector<crew::StreamEntry> entries;  // in id order
};

// The copy's folder for a crew: "crew-CREW" in the current directory.
std::string copy_folder(const std::string& crew);

std::variant<StationCopy, InputError> load_copy(platform::FileSystem& fs, const std::string& folder,
                                                const std::string& station);
// The stations the folder holds a copy of, sorted.
std::vector<std::string> copied_stations(platform::FileSystem& fs, const std::string& folder);
// Makes the folder (0700) when missing; a message when the copy cannot be kept.
std::optional<std::string> save_copy(platform::FileSystem& fs, const std::string& folder,
                                     const StationCopy& copy);

}  // namespace talvorn::results
