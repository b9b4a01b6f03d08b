// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "print/print_request.hpp"
#include "print/print_storage.hpp"

namespace talvorn::print {

// What the command word of a request asks for.
enum class Command {
    Line,         // 8 spaces: print `PrintText` as one line
    OtherWord,    // a word not listed: a line on the printer, nothing in a text file
    Open,         // the first call of a job; nothing of its own
    Start,        // the job holds several reports
    Reset,        // ends the job, or one report of a multi-report job
    Halt,         // ends a multi-report job
    Web,          // "W": the job goes to "WEB.TXT" without the dialog
    FontSize,     // "P01" to "P24", "C10", "C12", "C15", "C17": `points`
    FontStyle,    // "BOLD", "ITALIC", "UNDER", "BOLD-REL": `style`
    Font,         // the font named in `PrintText`
    FontRelease,  // back to the job's default font
    NoEffect,     // "R6", "R8", "R12", "R36"
};

// `LineAdvance`: "99" starts a new page instead of printing the line; otherwise the number of
// empty lines before the line ("01" none, "02" to "98" that number minus one). Anything but
// two digits counts as "01".
struct Advance {
    bool new_page = false;
    int empty_lines = 0;
};

// A request's command word and `LineAdvance`, read once for every route.
struct RequestWords {
    Command command = Command::Line;
    std::uint32_t points = 0;  // FontSize
    std::uint32_t style = 0;   // FontStyle
    Advance advance;
};

RequestWords read_request(const PrintRequest& request);

// Whether the request ends the job: "RESET" or "HALT", unless "START" made the job one of
// several reports (then "RESET" only ends a report); once "HALT" has been seen, every request.
bool ends_job(const RequestWords& words, EndMode end_mode);

}  // namespace talvorn::print
