// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real terminal backend for terminal_probe.sh: draws a test pattern,
// shows the last five input events (newest on line 20, 1-based) and its pid,
// and ends on Escape (status 0) or a termination request (status 15).
// Keys: t advances the clock digits (nothing else changes), c shows or hides
// the cursor on them, m turns mouse reporting off or on, r stops and starts
// the terminal again, S and A crash the program with SIGSEGV and SIGABRT,
// b blocks the main loop for 3 s as a stalled print would ("BLOCKING" on
// line 24 meanwhile). Line 25 shows how long the newest key waited between
// its arrival stamp and the loop taking it ("WAITED n ms").

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/clock.hpp"
#include "screen/cp437.hpp"
#include "screen/ncurses_terminal.hpp"
#include "timer/model/text_forms.hpp"

namespace {

using namespace talvorn::screen;

std::string describe(const InputEvent& e) {
    switch (e.kind) {
        case InputKind::Mouse:
            return "MOUSE type=" + std::to_string(e.mouse.type) +
                   " line=" + std::to_string(e.mouse.line) +
                   " col=" + std::to_string(e.mouse.column);
        case InputKind::Resize:
            return "RESIZE";
        case InputKind::Terminate:
            return "TERMINATE";
        case InputKind::Key:
            break;
    }
    static const char* const names[] = {"Character", "Enter",    "Escape", "Function", "Left",
                                        "Right",     "Up",       "Down",   "Tab",      "BackTab",
                                        "Home",      "End",      "PageUp", "PageDown", "Insert",
                                        "Delete",    "Backspace"};
    std::string text = std::string("KEY ") + names[static_cast<int>(e.key.name)];
    if (e.key.name == KeyName::Character) {
        text += " " + std::to_string(e.key.character);
    } else if (e.key.name == KeyName::Function) {
        text += " " + std::to_string(e.key.number);
    }
    return text;
}

void draw_clock(CellBuffer& cells, int tenths) {
    cells.write_text(11, 7, talvorn::timer::clock_form(tenths / 600, tenths % 600),
                     kBlackOnLightRed);
}

}  // namespace

int main() {
    talvorn::platform::SystemClock clock;
    NcursesTerminal terminal(clock);
    terminal.set_title("Talvorn");
    try {
        terminal.start();
    } catch (const std::exception& e) {
        std::printf("PROBE START FAILED: %s\n", e.what());
        return 2;
    }
    const char* mouse = terminal.mouse_available() ? "yes" : "no";

    CellBuffer cells;
    cells.clear(kGreyOnBlack);
    cells.write_text(1, 1, cp437_from_utf8("┌──┐"), kDarkGreyOnGreen);
    cells.write_text(2, 1, cp437_from_utf8("│  │"), kDarkGreyOnGreen);
    cells.write_text(3, 1, cp437_from_utf8("└──┘"), kDarkGreyOnGreen);
    cells.write_text(6, 1, "Probe text", kBlackOnLightRed);
    cells.fill(8, 1, 6, ' ', kWhiteOnWhite);
    cells.write_text(11, 1, "Clock", kGreyOnBlack);
    cells.write_text(21, 1, std::string("MOUSE ") + mouse, kGreyOnBlack);
    cells.write_text(22, 1, "PID " + std::to_string(getpid()), kGreyOnBlack);
    cells.at(24, 79).character = '#';  // the last cell of the last line
    int tenths = 0;
    draw_clock(cells, tenths);

    CursorState cursor{false, 11, 7};  // on the clock digits when shown
    bool mouse_on = true;
    std::deque<std::string> history;
    std::vector<InputEvent> events;
    for (;;) {
        terminal.present(cells, cursor);
        events.clear();
        terminal.read_input(events, -1);
        for (const auto& e : events) {
            if (e.kind == InputKind::Key && e.key.name == KeyName::Escape) {
                terminal.stop();
                std::printf("PROBE END mouse=%s\n", mouse);
                return 0;
            }
            if (e.kind == InputKind::Terminate) {
                terminal.stop();
                std::printf("PROBE TERMINATED\n");
                return 15;
            }
            if (e.kind == InputKind::Key) {
                const auto waited_ms = (clock.monotonic_us() - e.stamp_us) / 1000;
                cells.fill(24, 0, kScreenColumns - 1, ' ', kGreyOnBlack);
                cells.write_text(24, 1, "WAITED " + std::to_string(waited_ms) + " ms",
                                 kGreyOnBlack);
            }
            if (e.kind == InputKind::Key && e.key.name == KeyName::Character) {
                if (e.key.character == 'b') {
                    cells.write_text(23, 1, "BLOCKING", kGreyOnBlack);
                    terminal.present(cells, cursor);
                    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
                    cells.fill(23, 0, kScreenColumns, ' ', kGreyOnBlack);
                    continue;
                }
                if (e.key.character == 't') {
                    draw_clock(cells, ++tenths);
                    continue;
                }
                if (e.key.character == 'c') {
                    cursor.visible = !cursor.visible;
                    continue;
                }
                if (e.key.character == 'm') {
                    mouse_on = !mouse_on;
                    terminal.set_mouse_reporting(mouse_on);
                    continue;
                }
                if (e.key.character == 'r') {
                    terminal.stop();
                    terminal.start();
                    continue;
                }
                if (e.key.character == 'S') {
                    std::raise(SIGSEGV);
                }
                if (e.key.character == 'A') {
                    std::abort();
                }
            }
            history.push_back(describe(e));
            if (history.size() > 5) {
                history.pop_front();
            }
        }
        for (std::size_t i = 0; i < history.size(); ++i) {
            const int line = 19 - static_cast<int>(history.size() - 1 - i);
            cells.fill(line, 0, kScreenColumns, ' ', kGreyOnBlack);
            cells.write_text(line, 1, history[i], kGreyOnBlack);
        }
    }
}
