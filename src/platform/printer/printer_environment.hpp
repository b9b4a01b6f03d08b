#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace talvorn::platform {

// What the printer routines take from the process environment, gathered so that tests can
// give their own values instead of changing the environment of the whole process.
struct PrinterEnvironment {
    // TALVORN_PRINT_FILE: write each job to this PDF file instead of submitting it.
    std::optional<std::filesystem::path> print_file;
    // CUPS_SERVER: the scheduler (a host, host:port or a socket path); else libcups' default.
    std::optional<std::string> cups_server;
    // PAPERSIZE: the system's default paper by name ("a4", "letter", ...).
    std::optional<std::string> paper_size;
    // PAPERCONF, else /etc/papersize: the system's default paper when PAPERSIZE is not set.
    std::filesystem::path papersize_file = "/etc/papersize";
    // LC_ALL, else LC_PAPER, else LANG: picks Letter or A4 when nothing else names a paper.
    std::string paper_locale;
    // How long the scheduler may take to connect or to answer one request before the open or
    // the job counts as failed (libcups adds up to a second of its own to the first answer).
    std::chrono::milliseconds scheduler_timeout{5000};

    // The values of the running process.
    static PrinterEnvironment from_process();
};

}  // namespace talvorn::platform
