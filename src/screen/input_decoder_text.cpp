// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input_decoder_text.hpp"

#include "screen/cp437.hpp"

namespace talvorn::screen {

namespace {
constexpr std::uint8_t kDel = 0x7F;
}  // namespace

KeyInput key_for_ascii(std::uint8_t byte) {
    if (byte == '\r' || byte == '\n') {
        return KeyInput{KeyName::Enter, 0, 0};
    }
    if (byte == '\t') {
        return KeyInput{KeyName::Tab, 0, 0};
    }
    if (byte == kDel || byte == '\b') {
        return KeyInput{KeyName::Backspace, 0, 0};
    }
    return KeyInput{KeyName::Character, byte, 0};
}

bool Utf8Reader::start(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        value_ = static_cast<char32_t>(lead & 0x1F);
        remaining_ = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        value_ = static_cast<char32_t>(lead & 0x0F);
        remaining_ = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        value_ = static_cast<char32_t>(lead & 0x07);
        remaining_ = 3;
    } else {
        return false;
    }
    return true;
}

Step Utf8Reader::take(std::uint8_t byte) {
    if (byte < 0x80 || byte > 0xBF) {
        return Step::Cut;
    }
    value_ = (value_ << 6) | static_cast<char32_t>(byte & 0x3F);
    return --remaining_ > 0 ? Step::More : Step::Done;
}

std::optional<KeyInput> Utf8Reader::character() const {
    if (value_ < 0x80 || (value_ >= 0xD800 && value_ <= 0xDFFF)) {
        return std::nullopt;  // an overlong form of an ASCII byte, or a surrogate
    }
    const std::uint8_t cp437 = unicode_to_cp437(value_);
    if (cp437 == '?') {  // a character the code page lacks is dropped, not shown as '?'
        return std::nullopt;
    }
    return KeyInput{KeyName::Character, cp437, 0};
}

}  // namespace talvorn::screen
