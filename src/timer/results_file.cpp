/*
 * Builds the lines of the results and the name and path they are saved under. Each filled slot
 * becomes one fixed-width line, in slot order. A padded file name is trimmed in one of two ways,
 * with inner blanks kept for a typed name but ending a diskette name, whose drive prefix is later
 * swapped for a real directory.
 */
#include "timer/results_file.hpp"

#include <cstdio>

namespace talvorn::timer {

namespace {

constexpr std::string_view kDrivePrefix = "A:\\";
constexpr std::size_t kDisketteNameLength = 12;

}  // namespace

std::string results_line(const FinishSlot& slot) {
    // Each field keeps its low-order digits, as a fixed-width number does.
    const unsigned bib = slot.bib % 10000u;
    const unsigned minutes = slot.minutes % 100u;
    const unsigned seconds_tenths = slot.seconds_tenths % 1000u;
    // Bib 42 with 12 minutes and 45 tenths gives "0042     12 04.5". The remainders above hold
    // every line to these 16 characters.
    char line[kResultsLineLength + 1];
    std::snprintf(line, sizeof line, "%04u     %02u %02u.%01u", bib, minutes,
                  (seconds_tenths / 10) % 100, seconds_tenths % 10);
    return std::string(line, kResultsLineLength);
}

std::vector<std::string> results_lines(const FinishTable& table) {
    std::vector<std::string> lines;
    for (int number = 1; number <= kSlotCount; ++number) {
        const FinishSlot& slot = table.slot(number);
        if (!slot.is_empty()) {
            lines.push_back(results_line(slot));
        }
    }
    return lines;
}

std::string typed_file_name(std::string_view file_save_name) {
    const auto last = file_save_name.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view{}
                                                      : file_save_name.substr(0, last + 1));
}

std::string diskette_name(std::string_view file_save_name) {
    const auto first_blank = file_save_name.find(' ');
    // Without a blank the whole name is taken; a leading blank leaves the bare prefix, which
    // diskette_path refuses.
    const std::string_view name = file_save_name.substr(0, first_blank);
    return std::string(kDrivePrefix) + std::string(name.substr(0, kDisketteNameLength));
}

std::optional<std::filesystem::path> diskette_path(std::string_view name,
                                                   const std::filesystem::path& drive_root) {
    if (name.substr(0, kDrivePrefix.size()) == kDrivePrefix) {
        name.remove_prefix(kDrivePrefix.size());
    }
    // The explicit length 2 keeps the NUL in the searched set. A slash would lead into another
    // directory.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return std::nullopt;
    }
    return drive_root / std::filesystem::path(std::string(name));
}

}  // namespace talvorn::timer
