// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/printer/paper_dimensions.hpp"

namespace talvorn::platform {

// What the printer routines take from the process environment, gathered so that tests can
// give their own values instead of changing the environment of the whole process.
struct PrinterEnvironment {
    // TALVORN_PRINT_FILE: write each job to this PDF file instead of submitting it.
    std::optional<std::filesystem::path> print_file;
    // CUPS_SERVER: the scheduler (a host, host:port or a socket path); else libcups' default.
    std::optional<std::string> cups_server;
    // The paper libpaper names, as it finds it: PAPERSIZE, else the first word of the file
    // PAPERCONF names, else of /etc/papersize. Unset when none of them is there.
    std::optional<std::string> paper_name;
    // The locale's paper (LC_ALL, else LC_PAPER, else LANG), when no paper is named.
    std::optional<PaperSize> locale_paper;
    // How long the scheduler may take to connect or to answer one request before the open or
    // the job counts as failed (libcups adds up to a second of its own to the first answer).
    std::chrono::milliseconds scheduler_timeout{5000};

    // Where failed print jobs are logged (the failure log); none: not logged.
    std::optional<std::filesystem::path> failure_log;

    // The values of the running process.
    static PrinterEnvironment from_process();
    // Its two paper sources alone, for tests.
    static std::optional<std::string> process_paper_name();
    static std::optional<PaperSize> process_locale_paper();
};

}  // namespace talvorn::platform
