// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_request.hpp"

namespace talvorn::print {

// Splits a flat record into the request's four fields by taking each from the front of what is
// left, after padding a short record with spaces or cutting a long one to 513 characters.
void PrintRequest::from_record(std::string_view record) {
    std::string padded(record.substr(0, std::min(record.size(), kRecordLength)));
    padded.resize(kRecordLength, ' ');
    std::string_view rest(padded);
    fill(print_command, rest.substr(0, kCommandLength));
    rest.remove_prefix(kCommandLength);
    fill(print_text, rest.substr(0, kTextLength));
    rest.remove_prefix(kTextLength);
    fill(line_advance, rest.substr(0, kAdvanceLength));
    rest.remove_prefix(kAdvanceLength);
    fill(printer_info_value, rest.substr(0, kInfoLength));
}

}  // namespace talvorn::print
