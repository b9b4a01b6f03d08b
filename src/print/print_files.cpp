// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_files.hpp"

#include <cerrno>

#include "popups/err001.hpp"
#include "print/print_messages.hpp"

namespace talvorn::print {

// Helpers for the print files: they recognise a full disk from a file status, tell the operator
// about it and build a path from a blank-padded name.
bool is_out_of_space(const platform::FileStatus& status) {
    if (status.ok()) {
        return false;
    }
    const int error = status.error_number();
    // An exceeded quota (EDQUOT) and a file over the size limit (EFBIG) count as a full disk too.
    return status.first() == '2' || status == platform::file_status::kOutOfSpace ||
           error == ENOSPC || error == EDQUOT || error == EFBIG;
}

void tell_out_of_disk_space(screen::ScreenServices& screen) {
    popups::show_message(screen, kOutOfDiskSpaceForCopies);
}

std::filesystem::path file_in(const std::filesystem::path& working_directory,
                              std::string_view name_field) {
    const auto last = name_field.find_last_not_of(' ');
    // Only trailing blanks are cut, so blanks inside a name stay; an all-blank field gives an
    // empty name.
    const std::string_view name =
        last == std::string_view::npos ? std::string_view{} : name_field.substr(0, last + 1);
    return working_directory / std::filesystem::path(std::string(name));
}

}  // namespace talvorn::print
