// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/text_encoding.hpp"

#include <iconv.h>

#include <algorithm>

namespace talvorn::results {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the UTF-8 sequence at `at`, 0 when none starts there.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        const unsigned char from = i == 1 ? low : 0x80;
        const unsigned char to = i == 1 ? high : 0xBF;
        if (next < from || next > to) {
            return 0;
        }
    }
    return length;
}

int line_of(std::string_view text, std::size_t at) {
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// Owns the conversion descriptor so that every way out closes it.
class Converter {
  public:
    Converter() : cd_(iconv_open("UTF-8", "WINDOWS-1252")) {}
    ~Converter() {
        if (ok()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

  private:
    iconv_t cd_;
};

}  // namespace

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_sequence(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::variant<DecodedText, InputError> decode_text(std::string_view bytes, std::string_view file) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    if (is_utf8(bytes)) {
        return DecodedText{std::string(bytes), false};
    }
    Converter converter;
    if (!converter.ok()) {
        return InputError{std::string(file), 0,
                          "is not UTF-8, and this system cannot read Windows-1252"};
    }
    std::string out(bytes.size() * 3, '\0');  // no Windows-1252 byte takes more than 3 in UTF-8
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* to = out.data();
    std::size_t out_left = out.size();
    if (iconv(converter.get(), &in, &in_left, &to, &out_left) == static_cast<std::size_t>(-1)) {
        const auto at = static_cast<std::size_t>(in - bytes.data());
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(bytes[at]));
        return InputError{std::string(file), line_of(bytes, at),
                          std::string("byte ") + hex +
                              " is neither UTF-8 nor Windows-1252: save the file as UTF-8"};
    }
    out.resize(out.size() - out_left);
    return DecodedText{std::move(out), true};
}

}  // namespace talvorn::results
