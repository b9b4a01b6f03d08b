// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/headless_session.hpp"

#include "support/script_checks.hpp"

#include "platform/failure_log.hpp"
#include "print/destination_chooser.hpp"
#include "print/qel145wc.hpp"
#include "screen/cp437.hpp"

namespace talvorn::testing {

// Runs the program on a scripted terminal and reads the resulting screen back as text and
// attributes. run() builds a fresh program, which asks make_print_module() for printing through
// the services; the destructor then checks the script for unused checks.
HeadlessSession::HeadlessSession(platform::FileSystem* file_system)
    : files(file_system != nullptr ? *file_system : posix_files) {}

HeadlessSession::~HeadlessSession() {
    expect_no_checks_left(terminal);
}

std::unique_ptr<print::PrintModule> HeadlessSession::make_print_module() {
    if (!printer) {
        platform::PrinterEnvironment environment;
        environment.print_file = print_file;
        printer = platform::make_system_printer(
            environment, print::make_screen_destination_chooser(screen), &files);
    }
    return print::make_print_module(screen, *printer, files, directory.path(),
                                    *services.journal_directory / platform::kFailureLogName);
}

std::optional<int> HeadlessSession::run() {
    // Kept in a member so that program() can still read its state after the run.
    program_ = std::make_unique<timer::Talvorn2>(services);
    try {
        return program_->run();
    } catch (const screen::ScriptExhausted&) {
        return std::nullopt;
    }
}

std::string text_at(const screen::CellBuffer& cells, int line, int column, int length) {
    std::string cp437;
    // Stops at the right edge: a text asked for from the last column gives one cell, whatever the
    // length.
    for (int i = 0; i < length && column - 1 + i < screen::kScreenColumns; ++i) {
        cp437.push_back(static_cast<char>(cells.at(line - 1, column - 1 + i).character));
    }
    // Converted last, so length counts screen cells and the UTF-8 result may have more bytes.
    return screen::cp437_to_utf8(cp437);
}

screen::Attribute attribute_at(const screen::CellBuffer& cells, int line, int column) {
    return cells.at(line - 1, column - 1).attribute;
}

std::string HeadlessSession::line(int line_number) const {
    return text_at(screen.cells(), line_number, 1, screen::kScreenColumns);
}

std::string HeadlessSession::text(int line_number, int column, int length) const {
    return text_at(screen.cells(), line_number, column, length);
}

screen::Attribute HeadlessSession::attribute(int line_number, int column) const {
    return attribute_at(screen.cells(), line_number, column);
}

}  // namespace talvorn::testing
