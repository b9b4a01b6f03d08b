// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "screen/input_decoder_step.hpp"
#include "screen/input_event.hpp"

namespace talvorn::screen {

// Keys sent as "ESC [ n ~" or "ESC [ letter" (tmux and screen send Home as
// ESC [ 1 ~ whatever TERM says), and as "ESC O letter": cursor keys, F1-F4
// and the application keypad.
std::optional<KeyInput> key_for_csi(int final, int number);
std::optional<KeyInput> key_for_ss3(int final);

// A control sequence after its "ESC [".
class CsiReader {
  public:
    // What a finished sequence was.
    enum class Outcome : std::uint8_t {
        Key,          // a key: see key()
        Nothing,      // no key the screens use (a modifier, a reply): swallowed whole
        SgrReport,    // "ESC [ <": an SGR mouse report's numbers follow
        X10Report,    // "ESC [ M": three bytes of an old-style mouse report follow
        UrxvtReport,  // "ESC [ b ; x ; y M": a whole report, see value()
        PasteStart,   // "ESC [ 200 ~": pasted text follows, up to "ESC [ 201 ~"
    };

    void start();
    Step take(std::uint8_t byte);

    Outcome outcome() const { return outcome_; }
    KeyInput key() const { return key_; }
    int value(int field) const { return values_[static_cast<std::size_t>(field)]; }

  private:
    Step finish(std::uint8_t final);

    static constexpr int kFields = 3;
    std::array<int, kFields> values_{};
    int field_ = 0;              // fields after the first (";" seen)
    bool started_ = false;       // a byte after '[' came
    bool odd_ = false;           // a byte that no key sequence has
    bool linux_prefix_ = false;  // "ESC [ [": the Linux console's F1-F5
    Outcome outcome_ = Outcome::Nothing;
    KeyInput key_{};
};

// A sequence after its "ESC O".
class Ss3Reader {
  public:
    void start() { modified_ = false; }
    Step take(std::uint8_t byte);
    // The key of a finished sequence; none for one the screens have no use for.
    std::optional<KeyInput> key() const { return key_; }

  private:
    bool modified_ = false;
    std::optional<KeyInput> key_;
};

// An OSC, DCS, APC, PM or SOS string ("ESC ]", "ESC P", "ESC _", "ESC ^",
// "ESC X"): a terminal's reply, read whole up to its end (ST "ESC \", BEL,
// or CAN/SUB which abort it) and dropped.
class ControlStringReader {
  public:
    static bool starts_string(std::uint8_t byte_after_escape);

    void start() { escape_ = false; }
    // Cut: an ESC inside was followed by something other than "\": the string
    // is dropped, and that ESC and this byte are decoded afresh.
    Step take(std::uint8_t byte);

  private:
    bool escape_ = false;
};

}  // namespace talvorn::screen
