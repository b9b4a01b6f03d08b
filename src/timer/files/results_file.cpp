// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/files/results_file.hpp"

#include "timer/model/text_forms.hpp"

namespace talvorn::timer {

namespace {

// Forms the text lines of the results file and the names it is saved under. results_lines passes
// the filled slots in number order to results_line. typed_file_name and diskette_name trim the
// same name field in different ways, and diskette_path maps a diskette name to a path in the
// drive's root directory.
constexpr std::string_view kDrivePrefix = "A:\\";
constexpr std::size_t kDisketteNameLength = 12;

}  // namespace

std::string results_line(const FinishSlot& slot) {
    return bib_digits(slot.bib) + "     " + minutes_form(slot.minutes) + " " +
           seconds_form(slot.seconds_tenths);
}

std::vector<std::string> results_lines(const FinishTable& table) {
    std::vector<std::string> lines;
    for (int number = 1; number <= kSlotCount; ++number) {
        const FinishSlot& slot = table.slot(number);
        // Empty slots leave no blank line, so line numbers match places only while the filled
        // slots have no gap.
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
    // Without a blank, the whole field is taken; a leading blank leaves just "A:\", which
    // diskette_path refuses.
    const std::string_view name = file_save_name.substr(0, first_blank);
    return std::string(kDrivePrefix) + std::string(name.substr(0, kDisketteNameLength));
}

std::optional<std::filesystem::path> diskette_path(std::string_view name,
                                                   const std::filesystem::path& drive_root) {
    if (name.substr(0, kDrivePrefix.size()) == kDrivePrefix) {
        name.remove_prefix(kDrivePrefix.size());
    }
    // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return std::nullopt;
    }
    return drive_root / std::filesystem::path(std::string(name));
}

}  // namespace talvorn::timer
