#pragma once

#include <cstdint>
#include <vector>

#include "screen/input_event.hpp"

namespace talvorn::screen {

// Key codes as the curses library hands them over in keypad mode. The values
// are the library's own (the backend checks them at compile time), so the
// decoder and its tests need no curses header.
namespace curses_key {
inline constexpr int kDown = 0402;
inline constexpr int kUp = 0403;
inline constexpr int kLeft = 0404;
inline constexpr int kRight = 0405;
inline constexpr int kHome = 0406;
inline constexpr int kBackspace = 0407;
inline constexpr int kF0 = 0410;  // F1 is kF0 + 1
inline constexpr int kDelete = 0512;
inline constexpr int kInsert = 0513;
inline constexpr int kPageDown = 0522;
inline constexpr int kPageUp = 0523;
inline constexpr int kEnter = 0527;
inline constexpr int kKeypadUpperLeft = 0534;
inline constexpr int kKeypadUpperRight = 0535;
inline constexpr int kKeypadCentre = 0536;
inline constexpr int kKeypadLowerLeft = 0537;
inline constexpr int kKeypadLowerRight = 0540;
inline constexpr int kBackTab = 0541;
inline constexpr int kEnd = 0550;
inline constexpr int kFind = 0552;
inline constexpr int kSelect = 0601;

// Not a curses code: the backend binds the start of an SGR mouse report
// ("ESC [ <") to it, then passes the rest of the report as bytes.
inline constexpr int kMouseReport = 0x7E00;
}  // namespace curses_key

// Turns what the terminal backend reads (raw bytes 0-255 and curses key codes)
// into key and mouse events. Pure: no curses, no clock, no terminal.
//
// Raw bytes: printable ASCII and UTF-8 (mapped to code page 437; characters it
// lacks are dropped), CR/LF (Enter), Tab, DEL/BS (Backspace), other control
// bytes as characters (Ctrl-C is the character 3), ESC alone (Escape). Key
// sequences the library did not know (ESC [ 1 ~ for Home under tmux, ESC O p
// for keypad 0, ...) are decoded here; other escape sequences, and keys with
// Shift, Ctrl or Alt, are swallowed whole. ESC followed by a plain character is
// an Alt combination and is dropped, so that it can never act as Escape.
//
// Mouse: SGR reports "ESC [ < b ; x ; y M" (press, motion) and "... m"
// (release). Wheel reports are dropped. A malformed report is skipped up to
// its closing M or m, so that its remains are never typed into a field; a
// control byte, ESC or key code ends the skipping and counts on its own.
class InputDecoder {
  public:
    // Feeds one value read from the terminal, read at stamp_us; appends the
    // events it completes. An event carries the stamp of its first byte.
    void feed(int code, std::int64_t stamp_us, std::vector<InputEvent>& out);

    // No more input has come: a pending ESC is the Escape key; a report or
    // character cut short is dropped.
    void flush(std::vector<InputEvent>& out);

    // True while a mouse report or a UTF-8 character is half read: the rest is
    // on its way and worth a short wait before flushing.
    bool awaiting_rest() const {
        return state_ == State::Mouse || state_ == State::MouseSkip || state_ == State::Utf8;
    }

    // Buttons held down, as kButton*Down bits, as far as the reports tell.
    std::uint16_t buttons_held() const { return buttons_held_; }

  private:
    enum class State : std::uint8_t { Ground, Escape, Csi, Ss3, Mouse, MouseSkip, Utf8 };

    void ground(int code, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void csi_byte(int code, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void start_mouse(std::int64_t stamp_us);
    void mouse_byte(int code, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void skip_mouse_byte(int code, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void finish_mouse(bool release, std::vector<InputEvent>& out);
    void utf8_byte(int code, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void emit_key(KeyInput key, std::vector<InputEvent>& out) const;

    State state_ = State::Ground;
    std::int64_t sequence_stamp_us_ = 0;

    // SGR report being read.
    static constexpr int kMaxFields = 3;
    int fields_[kMaxFields] = {};
    int field_count_ = 0;   // fields started so far
    int field_digits_ = 0;  // digits in the current field
    // Control sequence being read: its first two numbers.
    bool csi_started_ = false;  // a byte after '[' came
    bool csi_odd_ = false;      // a byte that no key sequence has
    int csi_values_[2] = {};
    int csi_field_ = 0;

    // UTF-8 character being read.
    char32_t utf8_value_ = 0;
    int utf8_remaining_ = 0;

    std::uint16_t buttons_held_ = 0;
};

}  // namespace talvorn::screen
