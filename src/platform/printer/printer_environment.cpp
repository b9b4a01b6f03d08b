#include "platform/printer/printer_environment.hpp"

#include <cstdlib>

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
    environment.paper_size = variable("PAPERSIZE");
    if (auto file = variable("PAPERCONF")) {
        environment.papersize_file = *file;
    }
    for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"}) {
        if (auto value = variable(name)) {
            environment.paper_locale = *value;
            break;
        }
    }
    return environment;
}

}  // namespace talvorn::platform
