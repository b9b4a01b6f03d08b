// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input_decoder.hpp"

#include <algorithm>
#include <optional>

#include "platform/text_helpers.hpp"
#include "screen/cell_buffer.hpp"
#include "screen/cp437.hpp"

namespace talvorn::screen {

namespace {

constexpr int kEsc = 0x1B;
constexpr int kDel = 0x7F;

// Parameter bytes of a control sequence (digits, ";", ":", "<" to "?").
bool is_parameter(int code) {
    return code >= 0x30 && code <= 0x3F;
}
// Intermediate bytes, without the space: no key sequence or report a terminal
// sends holds a space, so a space after an unfinished sequence is the
// operator's SPACE bar.
bool is_intermediate(int code) {
    return code >= 0x21 && code <= 0x2F;
}
bool is_final(int code) {
    return code >= 0x40 && code <= 0x7E;
}

KeyInput named(KeyName name) {
    return KeyInput{name, 0, 0};
}

KeyInput character(int c) {
    return KeyInput{KeyName::Character, static_cast<std::uint8_t>(c), 0};
}

KeyInput function(int number) {
    return KeyInput{KeyName::Function, 0, static_cast<std::uint8_t>(number)};
}

// The cursor keys, Home and End end both "ESC [" and "ESC O" sequences with
// the same letters.
std::optional<KeyInput> cursor_key_for_letter(int final) {
    switch (final) {
        case 'A':
            return named(KeyName::Up);
        case 'B':
            return named(KeyName::Down);
        case 'C':
            return named(KeyName::Right);
        case 'D':
            return named(KeyName::Left);
        case 'H':
            return named(KeyName::Home);
        case 'F':
            return named(KeyName::End);
        default:
            return std::nullopt;
    }
}

// Keys sent as "ESC [ n ~" or "ESC [ letter" that the terminal description
// did not name (tmux and screen send Home as ESC [ 1 ~ whatever TERM says).
std::optional<KeyInput> key_for_csi(int final, int number) {
    if (const auto key = cursor_key_for_letter(final)) {
        return key;
    }
    if (final == 'Z') {
        return named(KeyName::BackTab);
    }
    if (final != '~') {
        return std::nullopt;
    }
    switch (number) {
        case 1:
        case 7:
            return named(KeyName::Home);
        case 2:
            return named(KeyName::Insert);
        case 3:
            return named(KeyName::Delete);
        case 4:
        case 8:
            return named(KeyName::End);
        case 5:
            return named(KeyName::PageUp);
        case 6:
            return named(KeyName::PageDown);
        default:
            break;
    }
    // F1-F5 are 11-15, F6-F10 17-21, F11 and F12 23 and 24.
    if (number >= 11 && number <= 15) {
        return function(number - 10);
    }
    if (number >= 17 && number <= 21) {
        return function(number - 11);
    }
    if (number == 23 || number == 24) {
        return function(number - 12);
    }
    return std::nullopt;
}

// Keys sent as "ESC O letter": cursor keys, F1-F4 and the application keypad.
std::optional<KeyInput> key_for_ss3(int final) {
    if (const auto key = cursor_key_for_letter(final)) {
        return key;
    }
    switch (final) {
        case 'M':
            return named(KeyName::Enter);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return function(final - 'P' + 1);
        default:
            break;
    }
    if (final >= 'p' && final <= 'y') {
        return character('0' + (final - 'p'));
    }
    switch (final) {
        case 'j':
            return character('*');
        case 'k':
            return character('+');
        case 'l':
            return character(',');
        case 'm':
            return character('-');
        case 'n':
            return character('.');
        case 'o':
            return character('/');
        default:
            return std::nullopt;
    }
}

// SGR button numbers 0, 1, 2 are left, middle, right; the screens count
// left as button 1, right as button 2 and middle as button 3.
std::uint16_t button_bit(int sgr_button) {
    switch (sgr_button) {
        case 0:
            return kButton1Down;
        case 1:
            return kButton3Down;
        case 2:
            return kButton2Down;
        default:
            return 0;
    }
}

}  // namespace

InputDecoder::InputDecoder(std::vector<KeySequence> terminal_keys, DecoderTiming timing)
    : terminal_keys_(std::move(terminal_keys)), timing_(timing) {
    std::erase_if(terminal_keys_, [](const KeySequence& k) {
        return k.bytes.size() < 2 || k.bytes.size() > kMaxSequence || k.bytes[0] != kEsc;
    });
}

void InputDecoder::emit_key(KeyInput key, std::vector<InputEvent>& out) const {
    out.push_back(InputEvent::of_key(key, sequence_stamp_us_));
}

std::optional<std::int64_t> InputDecoder::deadline_us() const {
    switch (state_) {
        case State::Ground:
            return std::nullopt;
        case State::Escape:
            return last_byte_stamp_us_ + timing_.escape_us;
        case State::Named:
            return last_byte_stamp_us_ +
                   (sequence_length_ == 1 ? timing_.escape_us : timing_.rest_us);
        default:
            return last_byte_stamp_us_ + timing_.rest_us;
    }
}

void InputDecoder::expire(std::int64_t now_us, std::vector<InputEvent>& out) {
    const auto deadline = deadline_us();
    if (deadline && now_us >= *deadline) {
        flush(out);
    }
}

void InputDecoder::flush(std::vector<InputEvent>& out) {
    if (state_ == State::Named) {
        replay_named_prefix(out);
    }
    if (state_ == State::Escape) {
        emit_key(named(KeyName::Escape), out);
    }
    state_ = State::Ground;  // anything else cut short is dropped
}

void InputDecoder::feed(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    // The time since the last byte decides first: a byte that comes too late
    // belongs to no sequence.
    expire(stamp_us, out);
    last_byte_stamp_us_ = stamp_us;
    if (state_ == State::Named) {
        if (named_sequence_byte(byte, out)) {
            return;
        }
        replay_named_prefix(out);
    }
    feed_generic(byte, stamp_us, out);
}

// What was read as the start of one of the terminal's own keys is taken the
// usual way after all.
void InputDecoder::replay_named_prefix(std::vector<InputEvent>& out) {
    const std::size_t length = sequence_length_;
    sequence_length_ = 0;
    state_ = State::Ground;
    replaying_ = true;
    for (std::size_t i = 0; i < length; ++i) {
        feed_generic(sequence_[i], sequence_stamp_us_, out);
    }
    replaying_ = false;
}

bool InputDecoder::named_sequence_byte(std::uint8_t byte, std::vector<InputEvent>& out) {
    if (sequence_length_ >= kMaxSequence) {
        return false;
    }
    sequence_[sequence_length_] = byte;
    const std::string_view candidate(reinterpret_cast<const char*>(sequence_.data()),
                                     sequence_length_ + 1);
    bool prefix = false;
    for (const KeySequence& k : terminal_keys_) {
        if (k.bytes == candidate) {
            emit_key(k.key, out);
            sequence_length_ = 0;
            state_ = State::Ground;
            return true;
        }
        if (k.bytes.size() > candidate.size() && k.bytes.starts_with(candidate)) {
            prefix = true;
        }
    }
    if (prefix) {
        ++sequence_length_;
    }
    return prefix;
}

void InputDecoder::feed_generic(std::uint8_t byte, std::int64_t stamp_us,
                                std::vector<InputEvent>& out) {
    switch (state_) {
        case State::Ground:
        case State::Named:
            ground(byte, stamp_us, out);
            return;
        case State::Escape:
            escape_byte(byte, stamp_us, out);
            return;
        case State::Csi:
            csi_byte(byte, stamp_us, out);
            return;
        case State::Ss3:
            ss3_byte(byte, stamp_us, out);
            return;
        case State::Mouse:
            mouse_byte(byte, stamp_us, out);
            return;
        case State::MouseSkip:
            skip_mouse_byte(byte, stamp_us, out);
            return;
        case State::Utf8:
            utf8_byte(byte, stamp_us, out);
            return;
    }
}

void InputDecoder::cut(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    state_ = State::Ground;
    ground(byte, stamp_us, out);
}

void InputDecoder::escape_byte(std::uint8_t byte, std::int64_t stamp_us,
                               std::vector<InputEvent>& out) {
    if (byte == '[') {
        state_ = State::Csi;
        csi_started_ = false;
        csi_odd_ = false;
        csi_values_[0] = 0;
        csi_values_[1] = 0;
        csi_field_ = 0;
    } else if (byte == 'O') {
        state_ = State::Ss3;
        csi_odd_ = false;
    } else {
        // No sequence starts so: the ESC was the Escape key, and the byte is
        // a key of its own (never an Alt combination that swallows both).
        emit_key(named(KeyName::Escape), out);
        cut(byte, stamp_us, out);
    }
}

void InputDecoder::csi_byte(std::uint8_t byte, std::int64_t stamp_us,
                            std::vector<InputEvent>& out) {
    if (byte == '<' && !csi_started_) {
        state_ = State::Mouse;
        fields_[0] = 0;
        field_count_ = 1;
        field_digits_ = 0;
        return;
    }
    if (is_parameter(byte)) {
        csi_started_ = true;
        if (platform::is_digit(static_cast<char>(byte))) {
            if (csi_field_ < 2 && csi_values_[csi_field_] < 1000) {
                csi_values_[csi_field_] = csi_values_[csi_field_] * 10 + (byte - '0');
            }
        } else if (byte == ';') {
            ++csi_field_;
        } else {
            csi_odd_ = true;  // private markers: a reply, not a key
        }
        return;
    }
    if (is_intermediate(byte)) {
        csi_started_ = true;
        csi_odd_ = true;
        return;
    }
    if (!is_final(byte)) {
        cut(byte, stamp_us, out);
        return;
    }
    state_ = State::Ground;
    // A modifier (Shift, Ctrl, Alt: a second number above 1) makes another
    // key that the screens have no use for.
    if (csi_odd_ || csi_field_ > 1 || csi_values_[1] > 1) {
        return;
    }
    if (const auto key = key_for_csi(byte, csi_values_[0])) {
        emit_key(*key, out);
    }
}

void InputDecoder::ss3_byte(std::uint8_t byte, std::int64_t stamp_us,
                            std::vector<InputEvent>& out) {
    if (is_parameter(byte)) {
        csi_odd_ = true;  // a modifier: a key the screens have no use for
        return;
    }
    if (!is_final(byte)) {
        cut(byte, stamp_us, out);
        return;
    }
    state_ = State::Ground;
    if (csi_odd_) {
        return;
    }
    if (const auto key = key_for_ss3(byte)) {
        emit_key(*key, out);
    }
}

void InputDecoder::ground(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    sequence_stamp_us_ = stamp_us;
    state_ = State::Ground;
    if (byte == kEsc) {
        if (!terminal_keys_.empty() && !replaying_) {
            state_ = State::Named;
            sequence_[0] = byte;
            sequence_length_ = 1;
        } else {
            state_ = State::Escape;
        }
        return;
    }
    if (byte == '\r' || byte == '\n') {
        emit_key(named(KeyName::Enter), out);
        return;
    }
    if (byte == '\t') {
        emit_key(named(KeyName::Tab), out);
        return;
    }
    if (byte == kDel || byte == '\b') {
        emit_key(named(KeyName::Backspace), out);
        return;
    }
    if (byte < 0x80) {
        // Printable ASCII, and control characters (Ctrl-C is 3) for the
        // screens to ignore.
        emit_key(KeyInput{KeyName::Character, byte, 0}, out);
        return;
    }
    // A UTF-8 lead byte; anything else in 0x80-0xFF cannot start a character.
    if (byte >= 0xC2 && byte <= 0xDF) {
        utf8_value_ = static_cast<char32_t>(byte & 0x1F);
        utf8_remaining_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        utf8_value_ = static_cast<char32_t>(byte & 0x0F);
        utf8_remaining_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        utf8_value_ = static_cast<char32_t>(byte & 0x07);
        utf8_remaining_ = 3;
    } else {
        return;
    }
    state_ = State::Utf8;
}

void InputDecoder::utf8_byte(std::uint8_t byte, std::int64_t stamp_us,
                             std::vector<InputEvent>& out) {
    if (byte < 0x80 || byte > 0xBF) {
        cut(byte, stamp_us, out);  // cut short: the new byte on its own
        return;
    }
    utf8_value_ = (utf8_value_ << 6) | static_cast<char32_t>(byte & 0x3F);
    if (--utf8_remaining_ > 0) {
        return;
    }
    state_ = State::Ground;
    if (utf8_value_ < 0x80 || (utf8_value_ >= 0xD800 && utf8_value_ <= 0xDFFF)) {
        return;  // an overlong form of an ASCII byte, or a surrogate
    }
    const std::uint8_t cp437 = unicode_to_cp437(utf8_value_);
    if (cp437 != '?') {  // a character the code page lacks is dropped, not shown as '?'
        emit_key(KeyInput{KeyName::Character, cp437, 0}, out);
    }
}

void InputDecoder::mouse_byte(std::uint8_t byte, std::int64_t stamp_us,
                              std::vector<InputEvent>& out) {
    if (platform::is_digit(static_cast<char>(byte))) {
        if (field_digits_ < 5) {
            fields_[field_count_ - 1] = fields_[field_count_ - 1] * 10 + (byte - '0');
            ++field_digits_;
            return;
        }
    } else if (byte == ';') {
        if (field_digits_ > 0 && field_count_ < kMaxFields) {
            fields_[field_count_] = 0;
            ++field_count_;
            field_digits_ = 0;
            return;
        }
    } else if (byte == 'M' || byte == 'm') {
        state_ = State::Ground;
        if (field_count_ == kMaxFields && field_digits_ > 0) {
            finish_mouse(byte == 'm', out);
        }
        return;  // a malformed report ends here, dropped
    } else if (!is_parameter(byte)) {
        cut(byte, stamp_us, out);  // no part of a report: a key of its own
        return;
    }
    // Malformed, but what follows may still be the report's: skip the
    // numbers up to its end rather than type them into a field.
    state_ = State::MouseSkip;
}

void InputDecoder::skip_mouse_byte(std::uint8_t byte, std::int64_t stamp_us,
                                   std::vector<InputEvent>& out) {
    if (byte == 'M' || byte == 'm') {
        state_ = State::Ground;
    } else if (!is_parameter(byte)) {
        cut(byte, stamp_us, out);
    }
}

void InputDecoder::finish_mouse(bool release, std::vector<InputEvent>& out) {
    const int code = fields_[0];
    int column = fields_[1];
    int line = fields_[2];
    if (column < 1 || line < 1) {
        return;
    }
    if ((code & 64) != 0 || (code & 128) != 0) {
        return;  // wheel and extra buttons: no use to the screens
    }
    const int button = code & 3;
    const bool motion = (code & 32) != 0;
    const std::uint16_t bit = button_bit(button);
    std::uint16_t type = 0;
    if (release) {
        if (bit == 0) {
            buttons_held_ = 0;
        } else {
            buttons_held_ = static_cast<std::uint16_t>(buttons_held_ & ~bit);
        }
        type = buttons_held_;
    } else if (motion) {
        // Motion with no button means none is held, whatever was missed.
        buttons_held_ = bit == 0 ? 0 : static_cast<std::uint16_t>(buttons_held_ | bit);
        type = static_cast<std::uint16_t>(kMouseMoved | buttons_held_);
    } else {
        if (bit == 0) {
            return;  // a press of no button
        }
        buttons_held_ = static_cast<std::uint16_t>(buttons_held_ | bit);
        type = buttons_held_;
    }
    if (column > kScreenColumns || line > kScreenLines) {
        // Beyond the cells: no click and no pointer position. A release
        // still counts, at the nearest cell, so that a wait for it ends.
        if (!release) {
            return;
        }
        column = std::min(column, kScreenColumns);
        line = std::min(line, kScreenLines);
    }
    out.push_back(InputEvent::of_mouse(MouseInput{type, line - 1, column - 1}, sequence_stamp_us_));
}

}  // namespace talvorn::screen
