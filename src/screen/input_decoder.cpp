#include "screen/input_decoder.hpp"

#include <optional>

#include "screen/cp437.hpp"

namespace talvorn::screen {

namespace {

constexpr int kEsc = 0x1B;
constexpr int kDel = 0x7F;

// Parameter and intermediate bytes of a control sequence, and its final byte.
bool is_parameter(int code) {
    return code >= 0x20 && code <= 0x3F;
}
bool is_final(int code) {
    return code >= 0x40 && code <= 0x7E;
}
bool is_digit(int code) {
    return code >= '0' && code <= '9';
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

std::optional<KeyInput> key_for_curses_code(int code) {
    namespace ck = curses_key;
    if (code > ck::kF0 && code <= ck::kF0 + 12) {
        return function(code - ck::kF0);
    }
    switch (code) {
        case ck::kDown:
            return named(KeyName::Down);
        case ck::kUp:
            return named(KeyName::Up);
        case ck::kLeft:
            return named(KeyName::Left);
        case ck::kRight:
            return named(KeyName::Right);
        case ck::kHome:
        case ck::kFind:  // what Home sends on terminals described as VT220s
            return named(KeyName::Home);
        case ck::kEnd:
        case ck::kSelect:  // what End sends on terminals described as VT220s
            return named(KeyName::End);
        case ck::kPageUp:
            return named(KeyName::PageUp);
        case ck::kPageDown:
            return named(KeyName::PageDown);
        // The keypad's corner and centre keys in application mode: digits,
        // as the operator meant when typing a bib on the keypad.
        case ck::kKeypadUpperLeft:
            return character('7');
        case ck::kKeypadUpperRight:
            return character('9');
        case ck::kKeypadCentre:
            return character('5');
        case ck::kKeypadLowerLeft:
            return character('1');
        case ck::kKeypadLowerRight:
            return character('3');
        case ck::kBackspace:
            return named(KeyName::Backspace);
        case ck::kDelete:
            return named(KeyName::Delete);
        case ck::kInsert:
            return named(KeyName::Insert);
        case ck::kEnter:
            return named(KeyName::Enter);
        case ck::kBackTab:
            return named(KeyName::BackTab);
        default:
            return std::nullopt;  // keys the screens have no use for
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

void InputDecoder::emit_key(KeyInput key, std::vector<InputEvent>& out) const {
    out.push_back(InputEvent::of_key(key, sequence_stamp_us_));
}

void InputDecoder::feed(int code, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    switch (state_) {
        case State::Ground:
            ground(code, stamp_us, out);
            return;
        case State::Escape:
            if (code == '[') {
                state_ = State::Csi;
                csi_started_ = false;
                csi_odd_ = false;
                csi_values_[0] = 0;
                csi_values_[1] = 0;
                csi_field_ = 0;
            } else if (code == 'O') {
                state_ = State::Ss3;
            } else if (code == kEsc || code == curses_key::kMouseReport) {
                // The first ESC stood alone; the new byte starts afresh.
                emit_key(named(KeyName::Escape), out);
                state_ = State::Ground;
                ground(code, stamp_us, out);
            } else {
                // ESC glued to a key is an Alt combination: dropped whole.
                state_ = State::Ground;
            }
            return;
        case State::Csi:
            csi_byte(code, stamp_us, out);
            return;
        case State::Ss3:
            state_ = State::Ground;
            if (code >= 0x20 && code <= 0x7E) {
                if (const auto key = key_for_ss3(code)) {
                    emit_key(*key, out);
                }
            } else {
                ground(code, stamp_us, out);
            }
            return;
        case State::Mouse:
            mouse_byte(code, stamp_us, out);
            return;
        case State::MouseSkip:
            skip_mouse_byte(code, stamp_us, out);
            return;
        case State::Utf8:
            utf8_byte(code, stamp_us, out);
            return;
    }
}

void InputDecoder::csi_byte(int code, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    if (code == '<' && !csi_started_) {
        start_mouse(sequence_stamp_us_);
        return;
    }
    if (is_parameter(code)) {
        csi_started_ = true;
        if (is_digit(code)) {
            if (csi_field_ < 2 && csi_values_[csi_field_] < 1000) {
                csi_values_[csi_field_] = csi_values_[csi_field_] * 10 + (code - '0');
            }
        } else if (code == ';') {
            ++csi_field_;
        } else {
            csi_odd_ = true;  // private or intermediate bytes: not a key
        }
        return;
    }
    state_ = State::Ground;
    if (!is_final(code)) {
        ground(code, stamp_us, out);  // cut short by a byte that is no part of it
        return;
    }
    // A modifier (Shift, Ctrl, Alt: a second number above 1) makes another
    // key that the screens have no use for.
    if (csi_odd_ || csi_field_ > 1 || csi_values_[1] > 1) {
        return;
    }
    if (const auto key = key_for_csi(code, csi_values_[0])) {
        emit_key(*key, out);
    }
}

void InputDecoder::flush(std::vector<InputEvent>& out) {
    if (state_ == State::Escape) {
        emit_key(named(KeyName::Escape), out);
    }
    state_ = State::Ground;
}

void InputDecoder::ground(int code, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    sequence_stamp_us_ = stamp_us;
    if (code == curses_key::kMouseReport) {
        start_mouse(stamp_us);
        return;
    }
    if (code < 0) {
        return;
    }
    if (code > 0xFF) {
        if (const auto key = key_for_curses_code(code)) {
            emit_key(*key, out);
        }
        return;
    }
    if (code == kEsc) {
        state_ = State::Escape;
        return;
    }
    if (code == '\r' || code == '\n') {
        emit_key(named(KeyName::Enter), out);
        return;
    }
    if (code == '\t') {
        emit_key(named(KeyName::Tab), out);
        return;
    }
    if (code == kDel || code == '\b') {
        emit_key(named(KeyName::Backspace), out);
        return;
    }
    if (code < 0x80) {
        // Printable ASCII, and control characters (Ctrl-C is 3) for the
        // screens to ignore.
        emit_key(KeyInput{KeyName::Character, static_cast<std::uint8_t>(code), 0}, out);
        return;
    }
    // A UTF-8 lead byte; anything else in 0x80-0xFF cannot start a character.
    if (code >= 0xC2 && code <= 0xDF) {
        utf8_value_ = static_cast<char32_t>(code & 0x1F);
        utf8_remaining_ = 1;
    } else if (code >= 0xE0 && code <= 0xEF) {
        utf8_value_ = static_cast<char32_t>(code & 0x0F);
        utf8_remaining_ = 2;
    } else if (code >= 0xF0 && code <= 0xF4) {
        utf8_value_ = static_cast<char32_t>(code & 0x07);
        utf8_remaining_ = 3;
    } else {
        return;
    }
    state_ = State::Utf8;
}

void InputDecoder::utf8_byte(int code, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    if (code < 0x80 || code > 0xBF) {
        // Cut short: drop what was read, take the new byte on its own.
        state_ = State::Ground;
        ground(code, stamp_us, out);
        return;
    }
    utf8_value_ = (utf8_value_ << 6) | static_cast<char32_t>(code & 0x3F);
    if (--utf8_remaining_ > 0) {
        return;
    }
    state_ = State::Ground;
    if (utf8_value_ < 0x80) {
        return;  // an overlong form of an ASCII byte
    }
    const std::uint8_t cp437 = unicode_to_cp437(utf8_value_);
    if (cp437 != '?') {  // a character the code page lacks is dropped, not shown as '?'
        emit_key(KeyInput{KeyName::Character, cp437, 0}, out);
    }
}

void InputDecoder::start_mouse(std::int64_t stamp_us) {
    state_ = State::Mouse;
    sequence_stamp_us_ = stamp_us;
    fields_[0] = 0;
    field_count_ = 1;
    field_digits_ = 0;
}

void InputDecoder::mouse_byte(int code, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    if (is_digit(code)) {
        if (field_digits_ < 5) {
            fields_[field_count_ - 1] = fields_[field_count_ - 1] * 10 + (code - '0');
            ++field_digits_;
            return;
        }
    } else if (code == ';') {
        if (field_digits_ > 0 && field_count_ < kMaxFields) {
            fields_[field_count_] = 0;
            ++field_count_;
            field_digits_ = 0;
            return;
        }
    } else if (code == 'M' || code == 'm') {
        if (field_count_ == kMaxFields && field_digits_ > 0) {
            state_ = State::Ground;
            finish_mouse(code == 'm', out);
            return;
        }
    }
    // Malformed: drop the report, and skip what is left of it.
    state_ = State::Ground;
    if (code == 'M' || code == 'm') {
        return;
    }
    skip_mouse_byte(code, stamp_us, out);
}

void InputDecoder::skip_mouse_byte(int code, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    if (code == 'M' || code == 'm') {
        state_ = State::Ground;
    } else if (code >= 0x20 && code <= 0x7E) {
        state_ = State::MouseSkip;
    } else {
        state_ = State::Ground;
        ground(code, stamp_us, out);
    }
}

void InputDecoder::finish_mouse(bool release, std::vector<InputEvent>& out) {
    const int code = fields_[0];
    const int column = fields_[1];
    const int line = fields_[2];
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
    out.push_back(InputEvent::of_mouse(MouseInput{type, line - 1, column - 1}, sequence_stamp_us_));
}

}  // namespace talvorn::screen
