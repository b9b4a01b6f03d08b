// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/ncurses_terminal.hpp"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "screen/cp437.hpp"
#include "screen/input_decoder.hpp"
#include "screen/input_reader.hpp"
#include "screen/terminal_restore.hpp"

namespace talvorn::screen {

namespace {

constexpr std::string_view kMouseOn = "\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1003l\x1b[?1006l";
constexpr std::string_view kPushTitle = "\x1b[22;0t";
constexpr std::string_view kPopTitle = "\x1b[23;0t";
constexpr std::string_view kTooSmall =
    "Talvorn needs a terminal of at least 80 x 25 - clicks are paused";

// Text palette order (black, blue, green, cyan, red, magenta, brown, grey) to
// the curses colour numbers.
constexpr std::array<short, 8> kPaletteToCurses = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                   COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                   COLOR_YELLOW, COLOR_WHITE};

// A terminfo string capability, empty when the terminal lacks it.
std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

KeyInput named_key(KeyName name) {
    return KeyInput{name, 0, 0};
}

KeyInput character_key(char c) {
    return KeyInput{KeyName::Character, static_cast<std::uint8_t>(c), 0};
}

// The terminal description's own key sequences, for the keys whose bytes
// differ from the usual forms (the Linux console's F1 is ESC [ [ A, say).
std::vector<KeySequence> terminal_key_sequences() {
    struct Named {
        const char* capability;
        KeyInput key;
    };
    std::vector<Named> names = {
        {"kcuu1", named_key(KeyName::Up)},
        {"kcud1", named_key(KeyName::Down)},
        {"kcub1", named_key(KeyName::Left)},
        {"kcuf1", named_key(KeyName::Right)},
        {"khome", named_key(KeyName::Home)},
        {"kend", named_key(KeyName::End)},
        {"kfnd", named_key(KeyName::Home)},
        {"kslt", named_key(KeyName::End)},
        {"kpp", named_key(KeyName::PageUp)},
        {"knp", named_key(KeyName::PageDown)},
        {"kich1", named_key(KeyName::Insert)},
        {"kdch1", named_key(KeyName::Delete)},
        {"kcbt", named_key(KeyName::BackTab)},
        {"kent", named_key(KeyName::Enter)},
        {"kbs", named_key(KeyName::Backspace)},
        {"ka1", character_key('7')},
        {"ka3", character_key('9')},
        {"kb2", character_key('5')},
        {"kc1", character_key('1')},
        {"kc3", character_key('3')},
    };
    static constexpr std::array<const char*, 12> kFunctionKeys = {
        "kf1", "kf2", "kf3", "kf4", "kf5", "kf6", "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"};
    for (std::size_t i = 0; i < kFunctionKeys.size(); ++i) {
        names.push_back(
            {kFunctionKeys[i], KeyInput{KeyName::Function, 0, static_cast<std::uint8_t>(i + 1)}});
    }
    std::vector<KeySequence> keys;
    for (const Named& n : names) {
        std::string bytes = capability(n.capability);
        if (bytes.size() >= 2 && bytes[0] == '\x1b') {
            keys.push_back(KeySequence{std::move(bytes), n.key});
        }
    }
    return keys;
}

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

}  // namespace

bool terminal_reports_mouse(std::string_view term, bool terminfo_has_mouse_key) {
    if (term.empty() || term == "dumb" || term.starts_with("linux")) {
        return false;
    }
    for (const std::string_view family :
         {"xterm", "tmux", "screen", "rxvt", "alacritty", "kitty", "foot", "vte", "gnome",
          "konsole", "wezterm", "putty", "mintty"}) {
        if (term.starts_with(family)) {
            return true;
        }
    }
    if (term == "st" || term.starts_with("st-")) {
        return true;
    }
    return terminfo_has_mouse_key;
}

struct NcursesTerminal::Impl {
    explicit Impl(const platform::Clock& c) : clock(c) {}

    const platform::Clock& clock;
    SCREEN* screen = nullptr;
    bool started = false;
    int in_fd = STDIN_FILENO;
    int out_fd = STDOUT_FILENO;
    termios shell_modes{};

    bool xterm_like = false;
    bool mouse_available = false;
    bool mouse_wanted = true;  // reporting on unless the program turns it off
    bool mouse_on = false;     // the terminal was told to report
    std::string title_start;   // tsl, or OSC 0 on xterm-like terminals
    std::string title_end;
    std::string title;  // last title asked for
    bool title_pushed = false;

    int colours = 0;
    int colour_pairs = 0;
    std::array<std::array<short, 16>, 16> pair_of{};  // by curses foreground, background
    short next_pair = 1;

    CellBuffer wanted;  // what the program last presented
    CellBuffer shown;   // what the curses window holds
    bool shown_valid = false;
    CursorState cursor;
    int cursor_shown = -1;  // curs_set state sent last; -1 unknown
    bool too_small = false;

    std::unique_ptr<InputReader> reader;
    bool terminate_reported = false;
    int handled_lines = 0;  // the size on_resize last drew for
    int handled_columns = 0;

    void open_screen();
    std::string restore_bytes() const;
    void arm_restore() const;
    void send_mouse(bool on);
    void send_title();
    void look(attr_t& attributes, short& pair, Attribute attribute);
    short pair_for(short foreground, short background);
    void draw();
    void show_size_notice();
    void on_resize();
    bool check_size();
    bool window_too_small() const;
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
    pair_of = {};
    next_pair = 1;
    colours = 0;
    colour_pairs = 0;
    if (has_colors()) {
        start_color();
        // Pair 0 as the terminal's own colours: the library returns to it
        // after every update, and setting it explicitly would cost bytes.
        use_default_colors();
        colours = COLORS;
        colour_pairs = COLOR_PAIRS;
    }
    const char* term = std::getenv("TERM");
    const std::string_view term_name = term != nullptr ? term : "";
    xterm_like = terminal_reports_mouse(term_name, false);
    mouse_available = terminal_reports_mouse(term_name, !capability("kmous").empty());

    title_start = capability("tsl");
    title_end = capability("fsl");
    if (!title_start.empty()) {
        if (const char* expanded = tiparm(title_start.c_str(), 0)) {
            title_start = expanded;
        }
    } else if (xterm_like) {
        title_start = "\x1b]0;";
        title_end = "\a";
    }
}

void NcursesTerminal::Impl::arm_restore() const {
    arm_emergency_restore(out_fd, restore_bytes(), in_fd, shell_modes);
}

// What a crash writes: everything stop() would undo, from precomputed bytes.
std::string NcursesTerminal::Impl::restore_bytes() const {
    std::string bytes;
    if (mouse_available) {
        bytes += kMouseOff;
    }
    bytes += capability("sgr0");
    bytes += capability("cnorm");
    bytes += capability("rmkx");
    if (title_pushed) {
        bytes += kPopTitle;
    }
    bytes += capability("rmcup");
    return bytes;
}

void NcursesTerminal::Impl::send_mouse(bool on) {
    const bool want = on && mouse_available;
    if (want == mouse_on) {
        return;
    }
    write_all(out_fd, want ? kMouseOn : kMouseOff);
    mouse_on = want;
}

void NcursesTerminal::Impl::send_title() {
    if (title.empty() || title_start.empty()) {
        return;
    }
    if (xterm_like && !title_pushed) {
        write_all(out_fd, kPushTitle);  // saved for stop() where the terminal keeps a stack
        title_pushed = true;
        arm_restore();  // a crash pops it too
    }
    std::string bytes = title_start;
    for (const char c : title) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {  // no control characters inside the sequence
            bytes.push_back(c);
        }
    }
    bytes += title_end;
    write_all(out_fd, bytes);
}

short NcursesTerminal::Impl::pair_for(short foreground, short background) {
    short& pair =
        pair_of[static_cast<std::size_t>(foreground)][static_cast<std::size_t>(background)];
    if (pair == 0 && next_pair < colour_pairs && next_pair < SHRT_MAX) {
        if (init_pair(next_pair, foreground, background) == OK) {
            pair = next_pair++;
        }
    }
    return pair;
}

void NcursesTerminal::Impl::look(attr_t& attributes, short& pair, Attribute attribute) {
    const int fg = foreground_of(attribute);
    const int bg = background_of(attribute);
    attributes = A_NORMAL;
    pair = 0;
    if (colours >= 16) {
        pair = pair_for(static_cast<short>(kPaletteToCurses[fg & 7] + (fg & 8)),
                        static_cast<short>(kPaletteToCurses[bg & 7] + (bg & 8)));
    } else if (colours >= 8) {
        // Bright foregrounds become bold; light backgrounds their dark twins.
        pair = pair_for(kPaletteToCurses[fg & 7], kPaletteToCurses[bg & 7]);
        if ((fg & 8) != 0) {
            attributes |= A_BOLD;
        }
    } else {
        // No colours: a background other than black shows reversed.
        if (bg != 0) {
            attributes |= A_REVERSE;
        }
        if ((fg & 8) != 0) {
            attributes |= A_BOLD;
        }
    }
}

// Puts the cells that changed into the curses window, then lets the library
// send what differs from the terminal.
void NcursesTerminal::Impl::draw() {
    for (int line = 0; line < kScreenLines; ++line) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const Cell& cell = wanted.at(line, column);
            if (shown_valid && shown.at(line, column) == cell) {
                continue;
            }
            attr_t attributes = A_NORMAL;
            short pair = 0;
            look(attributes, pair, cell.attribute);
            const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.character)), 0};
            cchar_t glyph{};
            setcchar(&glyph, text, attributes, pair, nullptr);
            // add_wchnstr does not move the cursor, so the last cell of the
            // last line is written like any other.
            mvwadd_wchnstr(stdscr, line, column, &glyph, 1);
        }
    }
    shown = wanted;
    shown_valid = true;

    const int visible = cursor.visible ? 1 : 0;
    if (visible != cursor_shown) {
        curs_set(visible);
        cursor_shown = visible;
    }
    // An invisible cursor may stay wherever the last change left it: fewer bytes.
    leaveok(stdscr, cursor.visible ? FALSE : TRUE);
    if (cursor.visible) {
        wmove(stdscr, cursor.line, cursor.column);
    }
    wnoutrefresh(stdscr);
    doupdate();
}

void NcursesTerminal::Impl::show_size_notice() {
    werase(stdscr);
    mvwaddnstr(stdscr, 0, 0, kTooSmall.data(),
               std::min<int>(COLS, static_cast<int>(kTooSmall.size())));
    wnoutrefresh(stdscr);
    doupdate();
    shown_valid = false;
}

void NcursesTerminal::Impl::on_resize() {
    // The library's windows have the new size already; draw everything afresh.
    too_small = LINES < kScreenLines || COLS < kScreenColumns;
    handled_lines = LINES;
    handled_columns = COLS;
    werase(stdscr);
    clearok(curscr, TRUE);
    shown_valid = false;
    if (too_small) {
        show_size_notice();
    } else {
        draw();
    }
}

// After SIGWINCH: the size the terminal has now. True when it changed since
// it was last drawn.
bool NcursesTerminal::Impl::check_size() {
    winsize size{};
    if (ioctl(out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
        resize_term(size.ws_row, size.ws_col);
    }
    if (LINES == handled_lines && COLS == handled_columns) {
        return false;
    }
    on_resize();
    return true;
}

// Asked on the reader thread for each mouse report: while the window is below
// 80 x 25 the screen is hidden under the notice, and no click may act on it.
bool NcursesTerminal::Impl::window_too_small() const {
    winsize size{};
    if (ioctl(out_fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        return false;  // no size to judge by: as drawn
    }
    return size.ws_row < kScreenLines || size.ws_col < kScreenColumns;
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
    install_signal_handlers();
    s.arm_restore();
    s.started = true;
    s.cursor_shown = -1;
    s.shown_valid = false;
    s.terminate_reported = false;
    // The first update enters the alternate screen and clears it; the raw
    // sequences below must come after it.
    wnoutrefresh(stdscr);
    doupdate();
    s.send_mouse(s.mouse_wanted);
    s.send_title();
    s.handled_lines = LINES;
    s.handled_columns = COLS;
    s.too_small = LINES < kScreenLines || COLS < kScreenColumns;
    if (s.too_small) {
        s.show_size_notice();
    } else {
        s.draw();
    }

    InputReader::Hooks hooks;
    hooks.accept = [&s](const InputEvent& e) {
        return e.kind != InputKind::Mouse || !s.window_too_small();
    };
    hooks.announce = [this](const InputEvent& e) { announce_arrival(e); };
    s.reader = std::make_unique<InputReader>(
        s.in_fd, s.clock, InputDecoder(terminal_key_sequences()), std::move(hooks));
    try {
        s.reader->start();
    } catch (...) {
        s.reader.reset();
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
    if (s.reader) {
        s.reader->stop();  // first: nothing reads the terminal once it is given back
        s.reader.reset();
    }
    s.send_mouse(false);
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
    return impl_->mouse_available;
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
    s.wanted = cells;
    s.cursor = cursor;
    if (s.started && !s.too_small) {
        s.draw();
    }
}

void NcursesTerminal::read_input(std::vector<InputEvent>& out, std::int64_t timeout_us) {
    Impl& s = *impl_;
    if (!s.started) {
        return;
    }
    int timeout_ms = 0;
    if (screen::termination_requested()) {
        timeout_ms = 0;  // the program is on its way out: never block it
    } else if (timeout_us < 0) {
        timeout_ms = -1;
    } else {
        timeout_ms = static_cast<int>(std::min<std::int64_t>((timeout_us + 999) / 1000, INT_MAX));
    }
    // The events were stamped and announced by the reader as they arrived;
    // here they are only handed over. Signals (resize, termination) wake the
    // same wait.
    std::array<pollfd, 2> fds{};
    fds[0] = pollfd{s.reader ? s.reader->wake_fd() : -1, POLLIN, 0};
    fds[1] = pollfd{signal_wake_fd(), POLLIN, 0};
    if (poll(fds.data(), fds.size(), timeout_ms) > 0 && (fds[1].revents & POLLIN) != 0) {
        drain_signal_wake();
        if (s.check_size()) {
            InputEvent resized{};
            resized.kind = InputKind::Resize;
            resized.stamp_us = s.clock.monotonic_us();
            out.push_back(resized);
        }
    }
    if (s.reader) {
        s.reader->take(out);
    }
    if (screen::termination_requested() && !s.terminate_reported) {
        InputEvent terminate{};
        terminate.kind = InputKind::Terminate;
        terminate.stamp_us = s.clock.monotonic_us();
        out.push_back(terminate);
        s.terminate_reported = true;
    }
}

bool NcursesTerminal::termination_requested() const {
    return screen::termination_requested();
}

}  // namespace talvorn::screen
