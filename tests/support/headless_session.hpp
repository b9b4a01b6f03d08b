// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "platform/file_system.hpp"
#include "platform/printer/system_printer.hpp"
#include "screen/headless_terminal.hpp"
#include "screen/screen_services.hpp"
#include "support/paths.hpp"
#include "timer/program/talvorn2.hpp"
#include "timer/session/program_services.hpp"

namespace talvorn::testing {

// The whole program on the headless backend: a manual clock, a scripted
// terminal and a temporary working directory.
class HeadlessSession {
  public:
    // Files go through the real file system unless the test gives its own
    // (one that fails chosen calls, say).
    explicit HeadlessSession(platform::FileSystem* file_system = nullptr);
    // A check left in the script fails the test: the program ended (or the test
    // stopped) before the check could look, so what it asserts went unseen.
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    platform::ManualClock clock;
    screen::HeadlessTerminal terminal{clock};
    screen::ScreenServices screen{terminal, clock};
    TempDir directory;
    TempDir state_directory;  // the race journal, apart from what a save leaves
    platform::PosixFileSystem posix_files;
    platform::FileSystem& files;
    // The directory standing for drive A:, when a test gives one.
    std::optional<std::filesystem::path> drive_a;
    // Printed reports become PDF files in the temporary directory.
    std::filesystem::path print_file = directory.path() / "printed.pdf";
    std::unique_ptr<platform::PrinterRoutines> printer;
    // Race journals go to a folder of the temporary directory; a test may
    // point two sessions at one folder to see a race recovered.
    timer::ProgramServices services{
        .screen = screen,
        .clock = clock,
        .files = files,
        .working_directory = directory.path(),
        .find_drive_a = [this] { return platform::DriveA{drive_a.value_or("")}; },
        .make_print_module = [this] { return make_print_module(); },
        .journal_directory = state_directory.path() / "talvorn",
        // Two sessions are two runs on one boot: the manual clocks agree.
        .boot_id = "headless-boot",
    };

    // Runs the program until it ends or the script runs out. Returns the exit
    // status, or nothing when the script ran out first.
    std::optional<int> run();
    // The program of the last run (its state survives the run).
    const timer::Talvorn2& program() const { return *program_; }

    std::filesystem::path here(const std::string& name) const { return directory.path() / name; }

    // The text of a 1-based line, and the attribute of a 1-based cell.
    std::string line(int line) const;
    std::string text(int line, int column, int length) const;
    screen::Attribute attribute(int line, int column) const;

  private:
    std::unique_ptr<print::PrintModule> make_print_module();

    std::unique_ptr<timer::Talvorn2> program_;
};

// Text and attribute readers on a buffer, for checks inside a script.
std::string text_at(const screen::CellBuffer& cells, int line, int column, int length);
screen::Attribute attribute_at(const screen::CellBuffer& cells, int line, int column);

}  // namespace talvorn::testing
