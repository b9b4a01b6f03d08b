// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "print/print_request.hpp"
#include "print/qel145wc.hpp"
#include "recording_printer.hpp"
#include "screen/cp437.hpp"
#include "screen/headless_terminal.hpp"
#include "screen/screen_services.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/paths.hpp"
#include "support/script_checks.hpp"

namespace talvorn::print::testing {

// Positions of the dialog's targets (1-based line, column).
struct At {
    int line;
    int column;
};
inline constexpr At kCopiesValue{7, 35};
inline constexpr At kSaveAsTextYes{9, 52};
inline constexpr At kSaveAsTextNo{9, 57};
inline constexpr At kPortrait{13, 40};
inline constexpr At kLandscape{13, 55};
inline constexpr At kAlternateYes{18, 53};
inline constexpr At kAlternateNo{18, 58};
inline constexpr At kGo{20, 49};
inline constexpr At kCancel{20, 30};

// A headless screen with the mouse on, a screen full of distinct cells (to see what is put
// back), a temporary working directory, a file system that can fail on purpose and a
// recording printer.
struct PrintFixture {
    platform::ManualClock clock;
    screen::HeadlessTerminal terminal{clock};
    talvorn::testing::ChecksMustRun checks_must_run{terminal};
    screen::ScreenServices screen{terminal, clock};
    talvorn::testing::TempDir directory;
    talvorn::testing::FaultInjectingFileSystem files;
    RecordingPrinter printer;

    explicit PrintFixture(bool mouse = true) {
        terminal.set_mouse_available(mouse);
        terminal.start();
        screen.set_mouse_support(true);
        screen::MouseHandle handle = 0;
        std::uint16_t buttons = 0;
        screen.init_mouse(handle, buttons);
        for (int line = 0; line < screen::kScreenLines; ++line) {
            for (int column = 0; column < screen::kScreenColumns; ++column) {
                screen.cells().at(line, column) =
                    screen::Cell{static_cast<std::uint8_t>('A' + (line * 7 + column) % 26),
                                 static_cast<screen::Attribute>((line * 16 + column) & 0xFF)};
            }
        }
    }

    std::unique_ptr<Qel145wc> module() {
        return std::make_unique<Qel145wc>(screen, printer, files, directory.path());
    }

    PrintFixture& click(At at) {
        terminal.click(at.line, at.column);
        return *this;
    }
    // Clicks the copies value until it shows `copies`.
    PrintFixture& choose_copies(int copies) {
        for (int n = 1; n < copies; ++n) {
            click(kCopiesValue);
        }
        return *this;
    }
    // Save as text YES, keeping the name shown (Enter ends the entry).
    PrintFixture& save_as_text() {
        click(kSaveAsTextYes);
        terminal.enter();
        return *this;
    }
    // Acknowledges a message pop-up after checking its two lines.
    PrintFixture& expect_message(std::string line1, std::string line2 = {}) {
        terminal
            .then([line1, line2](const screen::CellBuffer& cells) {
                EXPECT_EQ(text_of(cells, 9, 15, 50), padded(line1, 50));
                EXPECT_EQ(text_of(cells, 10, 15, 50), padded(line2, 50));
            })
            .enter();
        return *this;
    }

    static std::string padded(std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    }
    static std::string text_of(const screen::CellBuffer& cells, int line, int column, int length) {
        std::string cp437;
        for (int i = 0; i < length; ++i) {
            cp437.push_back(static_cast<char>(cells.at(line - 1, column - 1 + i).character));
        }
        return screen::cp437_to_utf8(cp437);
    }
};

inline PrintRequest command(std::string_view word) {
    PrintRequest request;
    request.set_command(word);
    return request;
}

inline PrintRequest line(std::string_view text, std::string_view advance = "01") {
    PrintRequest request;
    request.set_text(text);
    request.set_line_advance(advance);
    return request;
}

// Sends each request in turn through the module (copies, so the table stays as written);
// gives the replies' command words, trailing spaces dropped.
inline std::vector<std::string> send(PrintModule& module, std::vector<PrintRequest> requests) {
    std::vector<std::string> replies;
    for (PrintRequest& request : requests) {
        module.call(request);
        std::string reply = request.command();
        reply.erase(reply.find_last_not_of(' ') + 1);
        replies.push_back(reply);
    }
    return replies;
}

// The 500 characters of a line: text in front, spaces after.
inline std::string full_line(std::string_view text) {
    std::string full(text);
    full.resize(PrintRequest::kTextLength, ' ');
    return full;
}

// A test case's name for gtest: its `name` with every other character than letters and
// digits made "_".
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
    std::string name = param_info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

}  // namespace talvorn::print::testing
