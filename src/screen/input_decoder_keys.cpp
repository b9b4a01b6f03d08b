// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input_decoder_keys.hpp"

#include "platform/text_helpers.hpp"

namespace talvorn::screen {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr int kMostValue = 9999;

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

std::optional<KeyInput> key_for_tilde(int number) {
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

}  // namespace

std::optional<KeyInput> key_for_csi(int final, int number) {
    if (const auto key = cursor_key_for_letter(final)) {
        return key;
    }
    if (final == 'Z') {
        return named(KeyName::BackTab);
    }
    if (final == '~') {
        return key_for_tilde(number);
    }
    return std::nullopt;
}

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

void CsiReader::start() {
    values_ = {};
    field_ = 0;
    started_ = false;
    odd_ = false;
    linux_prefix_ = false;
    outcome_ = Outcome::Nothing;
    key_ = KeyInput{};
}

Step CsiReader::take(std::uint8_t byte) {
    if (linux_prefix_) {
        if (byte >= 'A' && byte <= 'E') {
            outcome_ = Outcome::Key;
            key_ = function(byte - 'A' + 1);
            return Step::Done;
        }
        return is_final(byte) ? Step::Done : Step::Cut;
    }
    if (!started_ && byte == '<') {
        outcome_ = Outcome::SgrReport;
        return Step::Done;
    }
    if (!started_ && byte == '[') {
        linux_prefix_ = true;
        return Step::More;
    }
    if (is_parameter(byte)) {
        started_ = true;
        if (platform::is_digit(static_cast<char>(byte))) {
            int& value = values_[static_cast<std::size_t>(field_)];
            if (field_ < kFields && value <= kMostValue) {
                value = value * 10 + (byte - '0');
            }
        } else if (byte == ';') {
            if (field_ + 1 < kFields) {
                ++field_;
            } else {
                odd_ = true;  // more fields than any key or report has
            }
        } else {
            odd_ = true;  // private markers: a reply, not a key
        }
        return Step::More;
    }
    if (byte == '$' && started_ && !odd_ && field_ == 0) {
        return Step::Done;  // rxvt's Shift with a key ("ESC [ 7 $" is Shift-Home)
    }
    if (is_intermediate(byte)) {
        started_ = true;
        odd_ = true;
        return Step::More;
    }
    if (!is_final(byte)) {
        return Step::Cut;
    }
    return finish(byte);
}

Step CsiReader::finish(std::uint8_t final) {
    if (final == 'M' && !odd_) {
        if (!started_) {
            outcome_ = Outcome::X10Report;
            return Step::Done;
        }
        if (field_ == 2) {
            outcome_ = Outcome::UrxvtReport;
            return Step::Done;
        }
    }
    // A modifier (Shift, Ctrl, Alt: a second number above 1) makes another
    // key that the screens have no use for.
    if (odd_ || field_ > 1 || values_[1] > 1) {
        return Step::Done;
    }
    constexpr int kPasteStart = 200;
    if (final == '~' && field_ == 0 && values_[0] == kPasteStart) {
        outcome_ = Outcome::PasteStart;
        return Step::Done;
    }
    if (const auto key = key_for_csi(final, values_[0])) {
        outcome_ = Outcome::Key;
        key_ = *key;
    }
    return Step::Done;
}

Step Ss3Reader::take(std::uint8_t byte) {
    key_.reset();
    if (is_parameter(byte)) {
        modified_ = true;  // a modifier: a key the screens have no use for
        return Step::More;
    }
    if (!is_final(byte)) {
        return Step::Cut;
    }
    if (!modified_) {
        key_ = key_for_ss3(byte);
    }
    return Step::Done;
}

bool ControlStringReader::starts_string(std::uint8_t byte_after_escape) {
    switch (byte_after_escape) {
        case ']':
        case 'P':
        case '_':
        case '^':
        case 'X':
            return true;
        default:
            return false;
    }
}

Step ControlStringReader::take(std::uint8_t byte) {
    if (escape_) {
        escape_ = false;
        return byte == '\\' ? Step::Done : Step::Cut;
    }
    if (byte == kEsc) {
        escape_ = true;
        return Step::More;
    }
    if (byte == kBel || byte == kCan || byte == kSub) {
        return Step::Done;
    }
    return Step::More;
}

}  // namespace talvorn::screen
