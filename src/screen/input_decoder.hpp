// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/input_event.hpp"

namespace talvorn::screen {

// A key sequence the terminal's description names (its terminfo string), for
// keys whose bytes differ from the usual CSI and SS3 forms.
struct KeySequence {
    std::string bytes;  // starts with ESC
    KeyInput key;
};

// How long the decoder waits on the byte after ESC before the ESC stands
// alone as the Escape key, and on the rest of a sequence or character before
// it is dropped as cut short. A terminal sends a sequence in one write, so
// its bytes come microseconds apart; a person's keys come tens of
// milliseconds apart.
struct DecoderTiming {
    std::int64_t escape_us = 25'000;
    std::int64_t rest_us = 100'000;
};

// Turns the bytes read from the terminal into key and mouse events. Pure: no
// curses, no clock, no terminal; every byte comes with its arrival stamp and
// the caller says when time has passed (expire), so tests drive time.
//
// Bytes: printable ASCII, and UTF-8 mapped to code page 437 (a character the
// code page lacks is dropped); CR and LF are Enter, Tab, DEL and BS are
// Backspace, other control bytes are characters (Ctrl-C is 3). Keys: the usual
// "ESC [" and "ESC O" forms (cursor keys, Home/End/PgUp/PgDn/Insert/Delete as
// "ESC [ n ~", F1-F12, back-tab, the application keypad), plus the terminal's
// own sequences; keys with Shift, Ctrl or Alt, and other sequences, are
// swallowed whole.
//
// Mouse: SGR reports "ESC [ < b ; x ; y M" (press, motion) and "... m"
// (release); wheel reports are dropped, and so are presses and motion beyond
// the 80 x 25 cells, however large the number (a release there still
// releases, at the nearest cell, so that a wait for it ends).
//
// Nothing is lost to a sequence that goes wrong: a byte that cannot continue
// a sequence (a SPACE after ESC, a letter inside a mouse report) ends the
// sequence there and is decoded on its own; ESC followed by a byte that starts
// no sequence is the Escape key and that byte; ESC with nothing after it for
// escape_us is the Escape key; a sequence cut short (nothing more for rest_us)
// is dropped. So garbage costs at most itself.
class InputDecoder {
  public:
    InputDecoder() = default;
    explicit InputDecoder(std::vector<KeySequence> terminal_keys, DecoderTiming timing = {});

    // One byte, read at stamp_us; appends the events it completes. Events carry
    // the stamp of their first byte.
    void feed(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);

    // No byte has come up to now_us: settles what waited on time.
    void expire(std::int64_t now_us, std::vector<InputEvent>& out);

    // When expire will next settle something; none while nothing is pending.
    std::optional<std::int64_t> deadline_us() const;

    // Settles everything pending now, as if the time had run out.
    void flush(std::vector<InputEvent>& out);

    // Buttons held down, as kButton*Down bits, as far as the reports tell.
    std::uint16_t buttons_held() const { return buttons_held_; }

  private:
    enum class State : std::uint8_t { Ground, Escape, Csi, Ss3, Mouse, MouseSkip, Named, Utf8 };

    void feed_generic(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void replay_named_prefix(std::vector<InputEvent>& out);
    void ground(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void escape_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void csi_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void ss3_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void mouse_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void skip_mouse_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void utf8_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void finish_mouse(bool release, std::vector<InputEvent>& out);
    // The sequence so far cannot go on: drop it and decode the byte afresh.
    void cut(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    // The terminal's own key sequences: true when the byte was taken by them.
    bool named_sequence_byte(std::uint8_t byte, std::vector<InputEvent>& out);
    void emit_key(KeyInput key, std::vector<InputEvent>& out) const;

    std::vector<KeySequence> terminal_keys_;
    DecoderTiming timing_;

    State state_ = State::Ground;
    std::int64_t sequence_stamp_us_ = 0;   // first byte of what is pending
    std::int64_t last_byte_stamp_us_ = 0;  // latest byte of it

    // The bytes of the escape sequence being read, for the terminal's own keys.
    static constexpr std::size_t kMaxSequence = 16;
    std::array<std::uint8_t, kMaxSequence> sequence_{};
    std::size_t sequence_length_ = 0;
    bool replaying_ = false;  // feeding sequence_ through the usual forms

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
