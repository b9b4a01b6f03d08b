// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/ncurses_terminal.hpp"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "screen/curses_canvas.hpp"
#include "screen/input_pump.hpp"
#include "screen/terminal_family.hpp"
#include "screen/terminal_restore.hpp"
#include "screen/terminal_sequences.hpp"
#include "screen/terminfo.hpp"
#include "screen/window_size.hpp"

namespace talvorn::screen {

namespace {

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // the terminal is gone; nothing more to tell it
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool codeset_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Box drawing needs UTF-8 output: without a UTF-8 locale, take one for the
// character type rather than show blanks. Only the character type changes:
// numbers and dates keep being formatted the same everywhere.
void use_utf8_locale() {
    std::setlocale(LC_CTYPE, "");
    if (codeset_is_utf8()) {
        return;
    }
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) != nullptr && codeset_is_utf8()) {
            return;
        }
    }
}

// Asked on the reader thread for each mouse report: while the window is below
// 80 x 25 the screen is hidden under the notice, and no click may act on it.
bool window_too_small(int fd) {
    const auto size = window_size(fd);
    return size && too_small_for_screen(size->lines, size->columns);  // no size: as drawn
}

}  // namespace

struct NcursesTerminal::Impl {
    explicit Impl(const platform::Clock& c) : clock(c), input(c) {}

    const platform::Clock& clock;
    SCREEN* screen = nullptr;
    bool started = false;
    int in_fd = STDIN_FILENO;
    int out_fd = STDOUT_FILENO;
    termios shell_modes{};

    TerminalFamily family;
    bool mouse_wanted = true;  // reporting on unless the program turns it off
    bool mouse_on = false;     // the terminal was told to report
    TitleForm title_form;
    std::string title;  // last title asked for
    bool title_pushed = false;

    CursesCanvas canvas;
    InputPump input;
    platform::SpaceTraceFile space_trace;

    void open_screen();
    void arm_restore() const;
    void send_mouse(bool on);
    void send_title();
};

void NcursesTerminal::Impl::open_screen() {
    if (isatty(in_fd) == 0 || tcgetattr(in_fd, &shell_modes) != 0) {
        throw std::runtime_error("standard input is not a terminal");
    }
    use_utf8_locale();
    screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        const char* term = std::getenv("TERM");
        throw std::runtime_error(std::string("cannot use the terminal type \"") +
                                 (term != nullptr ? term : "") + "\"");
    }
    set_term(screen);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Keypad mode makes the keys send what the terminal description names.
    // Input itself is read by the reader thread, never through the library
    // (its reads are not safe beside output on another thread); nor may the
    // library look at the input to cut an update short.
    keypad(stdscr, TRUE);
    typeahead(-1);

    // Colour pairs belong to the screen just opened.
    int colours = 0;
    int colour_pairs = 0;
    if (has_colors()) {
        start_color();
        // Pair 0 as the terminal's own colours: the library returns to it
        // after every update, and setting it explicitly would cost bytes.
        use_default_colors();
        colours = COLORS;
        colour_pairs = COLOR_PAIRS;
    }
    canvas.open(colours, colour_pairs);

    const char* term = std::getenv("TERM");
    family = terminal_family(term != nullptr ? term : "", !terminfo_string("kmous").empty());
    title_form =
        screen::title_form(terminfo_title_start(), terminfo_string("fsl"), family.xterm_like);
    // Until a screen has once been left and taken up again, the library
    // flushes its output at every cursor move, so one update reached the
    // terminal in as many writes as it had moves (a SPACE's frame in two).
    // Left here, before anything is drawn, the first update takes it up again
    // (the alternate screen, the program's modes) and each update after it
    // goes out in one write.
    endwin();
}

// What a crash writes: everything stop() would undo, from precomputed bytes.
void NcursesTerminal::Impl::arm_restore() const {
    const RestoreCapabilities capabilities{terminfo_string("sgr0"), terminfo_string("cnorm"),
                                           terminfo_string("rmkx"), terminfo_string("rmcup")};
    arm_emergency_restore(out_fd, restore_sequence(capabilities, family.mouse, title_pushed), in_fd,
                          shell_modes);
}

void NcursesTerminal::Impl::send_mouse(bool on) {
    const bool want = on && family.mouse;
    if (want == mouse_on) {
        return;
    }
    write_all(out_fd, mouse_reporting(want));
    mouse_on = want;
}

void NcursesTerminal::Impl::send_title() {
    if (title.empty() || !title_form.settable()) {
        return;
    }
    if (family.xterm_like && !title_pushed) {
        write_all(out_fd, kPushTitle);  // saved for stop() where the terminal keeps a stack
        title_pushed = true;
        arm_restore();  // a crash pops it too
    }
    write_all(out_fd, title_sequence(title_form, title));
}

NcursesTerminal::NcursesTerminal(const platform::Clock& clock)
    : impl_(std::make_unique<Impl>(clock)) {}

NcursesTerminal::~NcursesTerminal() {
    stop();
}

void NcursesTerminal::start() {
    Impl& s = *impl_;
    if (s.started) {
        return;
    }
    s.open_screen();
    // Said in plain lines first: the screens cannot be drawn on such a terminal.
    write_all(s.out_fd,
              blind_terminal_notice(std::getenv("TERM") != nullptr ? std::getenv("TERM") : "",
                                    !terminfo_string("cup").empty()));
    // Asked before the first update, so that where the terminal honours it the
    // notice of a small window is never shown.
    if (const auto size = window_size(s.out_fd)) {
        write_all(s.out_fd, grow_request(size->lines, size->columns, s.family.xterm_like));
    }
    install_signal_handlers();
    s.arm_restore();
    s.started = true;
    // The first update enters the alternate screen and clears it; the raw
    // sequences below must come after it.
    wnoutrefresh(stdscr);
    doupdate();
    s.send_mouse(s.mouse_wanted);
    write_all(s.out_fd, kBracketedPasteOn);  // pasted text is never typing
    s.send_title();
    s.canvas.fit();

    InputReader::Hooks hooks;
    hooks.accept = [&s](const InputEvent& e) {
        return e.kind != InputKind::Mouse || !window_too_small(s.out_fd);
    };
    hooks.announce = [this](const InputEvent& e) { announce_arrival(e); };
    try {
        s.input.start(s.in_fd, InputDecoder(terminfo_key_sequences()), std::move(hooks));
    } catch (...) {
        stop();
        throw;
    }
}

void NcursesTerminal::stop() {
    Impl& s = *impl_;
    if (!s.started) {
        return;
    }
    s.started = false;
    s.input.stop();  // first: nothing reads the terminal once it is given back
    s.send_mouse(false);
    write_all(s.out_fd, kBracketedPasteOff);
    if (s.title_pushed) {
        write_all(s.out_fd, kPopTitle);
        s.title_pushed = false;
    }
    endwin();
    remove_signal_handlers();
    disarm_emergency_restore();
    delscreen(s.screen);
    s.screen = nullptr;
}

bool NcursesTerminal::mouse_available() const {
    return impl_->family.mouse;
}

void NcursesTerminal::set_mouse_reporting(bool on) {
    Impl& s = *impl_;
    s.mouse_wanted = on;
    if (s.started) {
        s.send_mouse(on);
    }
}

void NcursesTerminal::set_title(std::string_view title) {
    Impl& s = *impl_;
    s.title = std::string(title);
    if (s.started) {
        s.send_title();
    }
}

void NcursesTerminal::bell() {
    if (impl_->started) {
        beep();
    }
}

void NcursesTerminal::present(const CellBuffer& cells, const CursorState& cursor) {
    Impl& s = *impl_;
    s.canvas.present(cells, cursor, s.started);
}

void NcursesTerminal::read_input(std::vector<InputEvent>& out, std::int64_t timeout_us) {
    Impl& s = *impl_;
    if (!s.started) {
        return;
    }
    s.input.pump(out, timeout_us, [&s] { return s.canvas.refit(s.out_fd); });
}

void NcursesTerminal::report_space(const platform::SpaceStages& stages) {
    impl_->space_trace.write(stages);
}

bool NcursesTerminal::termination_requested() const {
    return screen::termination_requested();
}

}  // namespace talvorn::screen
