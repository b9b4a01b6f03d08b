// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/input_decoder_keys.hpp"
#include "screen/input_decoder_mouse.hpp"
#include "screen/input_decoder_step.hpp"
#include "screen/input_decoder_text.hpp"
#include "screen/input_event.hpp"

namespace talvorn::screen {

// A key sequence the terminal's description names (its terminfo string), for
// keys whose bytes differ from the usual CSI and SS3 forms.
struct KeySequence {
    std::string bytes;  // starts with ESC
    KeyInput key;
};

// How long the decoder waits. A terminal sends a sequence in one write, so
// its bytes come microseconds apart, unless a slow link splits it; a
// person's keys come tens of milliseconds apart.
struct DecoderTiming {
    // ESC with nothing that could continue it for this long is the Escape
    // key: still instant for a person, long enough for a network hiccup.
    std::int64_t escape_us = 150'000;
    // The rest of a sequence or character: after this long it is cut short.
    // A paste whose end is lost ends this long after its last byte.
    std::int64_t rest_us = 100'000;
    // After an Escape that stood alone by time, a mouse report cut short or a
    // paste that ran out of time partway through its end, what comes within
    // this long and reads as the rest of it is no key.
    std::int64_t late_us = 1'000'000;
};

// Turns the bytes read from the terminal into key and mouse events. Pure: no
// curses, no clock, no terminal; every byte comes with its arrival stamp and
// the caller says when time has passed (expire), so tests drive time.
//
// Bytes: printable ASCII, and UTF-8 mapped to code page 437 (a character the
// code page lacks is dropped); CR and LF are Enter, Tab, DEL and BS are
// Backspace, other control bytes are characters (Ctrl-C is 3). Keys: the usual
// "ESC [" and "ESC O" forms (cursor keys, Home/End/PgUp/PgDn/Insert/Delete as
// "ESC [ n ~", F1-F12, back-tab, the application keypad), the Linux console's
// "ESC [ [ A" to "E" (F1-F5), plus the terminal's own sequences; keys with
// Shift, Ctrl or Alt (rxvt's end in "$", "^" or "@"), other sequences, and
// OSC, DCS, APC, PM and SOS strings are swallowed whole.
//
// Mouse: SGR reports "ESC [ < b ; x ; y M" (press, motion) and "... m"
// (release), and the old forms "ESC [ M Cb Cx Cy" (X10, each byte its value
// plus 32) and "ESC [ b ; x ; y M" (urxvt, b less 32 the code), where button
// 3 is a release. Wheel reports are dropped, and so are presses and motion
// beyond the 80 x 25 cells, however large the number (a release there still
// releases, at the nearest cell, so that a wait for it ends). A report never
// yields a key.
//
// Nothing is lost to a sequence that goes wrong: a byte that cannot continue
// a sequence (a SPACE after ESC, a letter inside a mouse report) ends the
// sequence there and is decoded on its own; ESC followed by a byte that starts
// no sequence is the Escape key and that byte; ESC with nothing after it for
// escape_us is the Escape key; a sequence cut short (nothing more for rest_us)
// is dropped. And nothing is invented by one: the rest of a sequence that
// comes after its Escape stood alone, or the tail of a mouse report cut
// short, is dropped when it comes whole within late_us (a release in it still
// releases); what turns out not to be one is typed, at its own stamps.
//
// Pasted text ("ESC [ 200 ~" up to "ESC [ 201 ~", the terminal's bracketed
// paste) yields no event at all, whatever ESCs it holds: a space in it is no
// SPACE, a letter no key. A paste whose end is lost ends rest_us after its
// last byte, so the keyboard never stays dead (a key pressed before then is
// pasted text too); should part of the end have come, its rest is dropped
// when it comes whole within late_us. A late sequence longer than any key or
// report (more than 16 bytes) is typing, every byte of it.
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
    std::uint16_t buttons_held() const { return buttons_.held(); }

  private:
    enum class State : std::uint8_t {
        Ground,
        Escape,
        Named,
        Csi,
        Ss3,
        String,
        Sgr,
        X10,
        Utf8,
        Paste,
        Tail,  // the last: kStateCount counts from it
    };
    static constexpr std::size_t kStateCount = static_cast<std::size_t>(State::Tail) + 1;
    // What a byte after a sequence cut short, a lone Escape or a paste ended
    // by time may be.
    enum class Watch : std::uint8_t { None, LateSequence, SgrTail, X10Tail, PasteEnd };

    // A byte after the time has been settled: the terminal's own keys first.
    void take(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void feed_generic(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void ground(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    bool watched_byte(std::uint8_t byte, std::int64_t stamp_us);
    void escape_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void csi_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void ss3_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void string_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void sgr_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void x10_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void utf8_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void tail_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    void paste_byte(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    // The time ran out inside a paste: what came of it is dropped, and the
    // rest of an end begun is watched for.
    void end_paste_by_time();
    // A byte after a paste ended by time: true when it was held as the rest
    // of the paste's end (and the end, once whole, dropped).
    bool paste_end_rest(std::uint8_t byte, std::int64_t stamp_us);
    // The step a CSI or SS3 sequence took with `byte`, carried out: true when
    // it ended the sequence, whose outcome is then the caller's to act on.
    bool sequence_done(Step step, std::uint8_t byte, std::int64_t stamp_us,
                       std::vector<InputEvent>& out);
    // A byte of a mouse report: the report read to its end is told when it
    // says anything; true when the byte cut it short (and was decoded afresh).
    template <typename ReportReader>
    bool report_byte(ReportReader& reader, std::uint8_t byte, std::int64_t stamp_us,
                     std::vector<InputEvent>& out);

    // The sequence so far cannot go on: drop it and decode the byte afresh.
    void cut(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out);
    // A mouse report was cut short at stamp_us: watch for its tail.
    void watch_tail(Watch tail, int missing, std::int64_t stamp_us);
    void drop_tail();
    void emit_report(const MouseReport& report, std::vector<InputEvent>& out);
    void emit_key(KeyInput key, std::vector<InputEvent>& out) const;

    // The terminal's own key sequences: true when the byte was taken by them.
    bool named_sequence_byte(std::uint8_t byte, std::vector<InputEvent>& out);
    void replay_named_prefix(std::vector<InputEvent>& out);
    // Bytes held while it is not yet known whether they are a late sequence
    // or a tail: typed after all, each at its own stamp.
    bool hold(std::uint8_t byte, std::int64_t stamp_us);
    void replay_held(std::vector<InputEvent>& out);

    std::vector<KeySequence> terminal_keys_;
    DecoderTiming timing_;

    State state_ = State::Ground;
    std::int64_t sequence_stamp_us_ = 0;   // first byte of what is pending
    std::int64_t last_byte_stamp_us_ = 0;  // latest byte of it

    // The bytes of the escape sequence being read, for the terminal's own keys.
    static constexpr std::size_t kMaxSequence = 16;
    std::array<std::uint8_t, kMaxSequence> sequence_{};
    std::size_t sequence_length_ = 0;
    bool replaying_ = false;  // feeding bytes again: no sequence of their own is watched for
    std::int64_t string_escape_stamp_us_ = 0;  // an ESC inside a string, should it start a key
    std::size_t paste_end_matched_ = 0;        // bytes of "ESC [ 201 ~" read of a paste's end

    CsiReader csi_;
    Ss3Reader ss3_;
    ControlStringReader string_;
    SgrReportReader sgr_;
    X10ReportReader x10_;
    Utf8Reader utf8_;
    MouseButtons buttons_;

    Watch watch_ = Watch::None;
    std::int64_t watch_until_us_ = 0;
    int tail_missing_ = 0;  // X10 bytes the cut report lacked
    bool late_ = false;     // the sequence being read came after its Escape
    struct HeldByte {
        std::uint8_t byte;
        std::int64_t stamp_us;
    };
    std::array<HeldByte, kMaxSequence> held_{};
    std::size_t held_count_ = 0;
};

}  // namespace talvorn::screen
