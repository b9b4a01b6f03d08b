// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/typed_file_name.hpp"

#include <algorithm>

namespace talvorn::platform {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

std::string_view without_trailing_blanks(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace

TypedFileNameCheck check_typed_file_name(std::string_view typed, std::string_view other) {
    const std::string_view name = without_trailing_blanks(typed);
    if (name.empty()) {
        return TypedFileNameCheck::Blank;
    }
    // "." and ".." are the folders themselves: a save there fails every time.
    if (name.find('/') != std::string_view::npos ||
        name.find_first_not_of(". ") == std::string_view::npos) {
        return TypedFileNameCheck::HasFolder;
    }
    for (const std::string_view reserved : kReservedFileNames) {
        if (same_ignoring_case(name, reserved)) {
            return TypedFileNameCheck::Reserved;
        }
    }
    if (same_ignoring_case(name, without_trailing_blanks(other))) {
        return TypedFileNameCheck::SameAsOther;
    }
    return TypedFileNameCheck::Ok;
}

TypedFileNameMessage typed_file_name_message(TypedFileNameCheck check) {
    switch (check) {
        case TypedFileNameCheck::HasFolder:
            return {"NO FOLDERS IN THE FILE SAVE NAME", "THE FILE GOES IN THE CURRENT DIRECTORY"};
        case TypedFileNameCheck::Reserved:
            return {"FILE NAME IS RESERVED", "CHOOSE ANOTHER FILE SAVE NAME"};
        case TypedFileNameCheck::SameAsOther:
            return {"RESULTS AND REPORT NEED NAMES OF THEIR OWN", "CHOOSE ANOTHER FILE SAVE NAME"};
        case TypedFileNameCheck::Ok:
        case TypedFileNameCheck::Blank:
            break;
    }
    return {};
}

}  // namespace talvorn::platform
