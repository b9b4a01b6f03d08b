// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/control_file.hpp"

namespace talvorn::results {

namespace {

// Finds the name of the bibs file in a control file of fixed-length records and turns it into a
// path. The records are searched for the results key, and the first match settles the answer: a
// path or an error. Diskette names go through a check before they are joined to the root of the
// drive, while other names are returned as they stand, without their outer blanks.
constexpr std::size_t kRecordLength = 64;
constexpr std::string_view kResultsKey = "I1";
constexpr std::size_t kBibsNameOffset = 29;
constexpr std::size_t kNameWidth = 25;

std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // A field of blanks alone gives an empty view, which the caller reports as a missing name.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Takes either case of the letter but insists on the backslash, so "A:BIBS" does not count as a
// diskette name.
bool is_diskette_name(std::string_view name) {
    return name.size() >= 3 && (name[0] == 'A' || name[0] == 'a') && name[1] == ':' &&
           name[2] == '\\';
}

}  // namespace

std::variant<std::string, InputError> bibs_file_from_control(
    std::string_view control_bytes, std::string_view control_name,
    const std::function<platform::DriveA()>& find_drive_a) {
    // The division drops an incomplete record at the end: 130 bytes hold 2 records, and the last 2
    // bytes are not read.
    const std::size_t records = control_bytes.size() / kRecordLength;
    for (std::size_t r = 0; r < records; ++r) {
        const std::string_view record = control_bytes.substr(r * kRecordLength, kRecordLength);
        if (record.substr(0, kResultsKey.size()) != kResultsKey) {
            continue;
        }
        const std::string where = "record " + std::to_string(r + 1) + " (\"I1\")";
        const std::string_view name = trim_blanks(record.substr(kBibsNameOffset, kNameWidth));
        if (name.empty()) {
            return InputError{std::string(control_name), 0, where + " names no bibs file"};
        }
        if (!is_diskette_name(name)) {
            return std::string(name);
        }
        // Skips the three characters of "A:\", which `is_diskette_name` has just confirmed.
        const std::string_view on_drive = name.substr(3);
        if (on_drive.empty() || on_drive == "." || on_drive == ".." ||
            on_drive.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
            return InputError{std::string(control_name), 0,
                              where + " names \"" + std::string(name) +
                                  "\", which is no file in the root of drive A:"};
        }
        // The drive is looked for only now, so a name elsewhere or a refused one needs no drive.
        const platform::DriveA drive = find_drive_a();
        if (!drive.present()) {
            return InputError{std::string(control_name), 0,
                              where + " names \"" + std::string(name) +
                                  "\" but there is no drive A: (set TALVORN_DRIVE_A or "
                                  "plug in the USB stick)"};
        }
        return (drive.root / std::string(on_drive)).string();
    }
    return InputError{std::string(control_name), 0, "no \"I1\" record"};
}

}  // namespace talvorn::results
