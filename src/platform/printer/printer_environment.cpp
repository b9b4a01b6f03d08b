// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/printer_environment.hpp"

#include <langinfo.h>
#include <locale.h>
#include <paper.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/failure_log.hpp"
#include "platform/state_directory.hpp"

namespace talvorn::platform {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

PrinterEnvironment PrinterEnvironment::from_process() {
    PrinterEnvironment environment;
    if (auto file = variable("TALVORN_PRINT_FILE")) {
        environment.print_file = std::filesystem::path(*file);
    }
    environment.cups_server = variable("CUPS_SERVER");
    if (const auto state = journal_directory(read_state_environment())) {
        environment.failure_log = *state / kFailureLogName;
    }
    environment.paper_name = process_paper_name();
    environment.locale_paper = process_locale_paper();
    return environment;
}

std::optional<std::string> PrinterEnvironment::process_paper_name() {
    // libpaper opens the file PAPERCONF names with a plain blocking open: a FIFO
    // there would hang the start-up before any screen. A PAPERCONF that names
    // something other than a regular file counts as unset, for the whole run.
    if (const auto conf = variable("PAPERCONF")) {
        struct stat info {};
        if (::stat(conf->c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            ::unsetenv("PAPERCONF");
        }
    }
    paperinit();
    // Without PAPERSIZE and without the file, libpaper answers its built-in
    // default; the locale is the better guess then, as desktop programs take it.
    const char* file = systempapersizefile();
    std::optional<std::string> name;
    if (variable("PAPERSIZE") || (file != nullptr && ::access(file, R_OK) == 0)) {
        const std::unique_ptr<char, decltype(&std::free)> found(systempapername(), &std::free);
        if (found && *found) {
            name = std::string(found.get());
        }
    }
    paperdone();
    return name;
}

std::optional<PaperSize> PrinterEnvironment::process_locale_paper() {
    const locale_t locale = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return std::nullopt;  // the locale asked for is not installed
    }
    // glibc gives these two as numbers (millimetres) in the place of the string.
    const auto millimetres = [locale](nl_item item) {
        const char* value = ::nl_langinfo_l(item, locale);
        unsigned int word = 0;
        std::memcpy(&word, &value, sizeof word);
        return static_cast<double>(word);
    };
    const double width = millimetres(_NL_PAPER_WIDTH);
    const double height = millimetres(_NL_PAPER_HEIGHT);
    ::freelocale(locale);
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    constexpr double kPointsPerMillimetre = 72.0 / 25.4;
    // Letter is 215.9 x 279.4 mm, which the locale rounds to 216 x 279: give the points.
    if (width == 216 && height == 279) {
        return kPaperLetter;
    }
    if (width == 210 && height == 297) {
        return kPaperA4;
    }
    return PaperSize{width * kPointsPerMillimetre, height * kPointsPerMillimetre};
}

}  // namespace talvorn::platform
