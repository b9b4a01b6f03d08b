// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "screen/terminal.hpp"

namespace talvorn::screen {

// The real terminal: the standard input and output of the process, through
// ncurses (wide-character build). Draws the 25 x 80 cells at the top left of
// the terminal; a smaller terminal shows a one-line notice instead until it is
// large enough again; while it is, mouse reports are dropped as they arrive
// (the screen under the notice takes no clicks). Mouse input is SGR any-event
// tracking. Input is read by an InputReader thread of its own, which stamps
// each event with clock.monotonic_us() the moment it arrives and announces it
// (Terminal::set_arrival_listener) before the main loop ever sees it; the
// main thread keeps all drawing.
//
// The parts: terminal_family (what TERM promises), terminal_sequences (the
// bytes written past the library), terminfo (the terminal description),
// curses_canvas (drawing, with frame_diff and terminal_colours) and input_pump
// (the reader thread's events handed to the main loop).
//
// Signals while started: crash signals restore the terminal and then end the
// program; SIGTERM and SIGHUP only request termination, which read_input
// reports as one InputKind::Terminate event (and termination_requested()
// from then on); SIGINT, SIGPIPE and SIGXFSZ are ignored.
class NcursesTerminal final : public Terminal {
  public:
    // The clock must outlive the terminal.
    explicit NcursesTerminal(const platform::Clock& clock);
    ~NcursesTerminal() override;  // stops

    NcursesTerminal(const NcursesTerminal&) = delete;
    NcursesTerminal& operator=(const NcursesTerminal&) = delete;

    // Takes over the terminal. Throws std::runtime_error when standard input
    // is not a terminal or the terminal type is unknown; the terminal is then
    // left as it was.
    void start() override;
    // Gives the terminal back (mouse off, old title, normal screen, modes).
    void stop() override;

    bool mouse_available() const override;
    // Mouse reporting is on from start when available; off turns the reports off.
    void set_mouse_reporting(bool on) override;
    // Sets the window title (kept for start when called before it).
    void set_title(std::string_view title) override;
    void bell() override;

    void present(const CellBuffer& cells, const CursorState& cursor) override;

    // Waits in poll() for the reader's events or a signal, then hands over all
    // events that have arrived. Once termination is requested it no longer waits.
    void read_input(std::vector<InputEvent>& out, std::int64_t timeout_us) override;

    // Appended to the trace file when TALVORN_SPACE_TRACE names one.
    void report_space(const platform::SpaceStages& stages) override;

    // SIGTERM or SIGHUP came, or the terminal hung up: save and stop.
    bool termination_requested() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvorn::screen
