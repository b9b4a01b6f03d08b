// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/font_name_record.hpp"

#include <algorithm>

namespace talvorn::print {

// Packs a font name into a fixed field and reads it back. The length takes the first two bytes and
// the name starts at byte 2. name limits the stored length to 13, so it reads no further than byte
// 14 even when from_bytes took in a larger length.
FontNameRecord FontNameRecord::of(std::string_view name) {
    const std::size_t length = std::min(name.size(), kLongestName);
    FontNameRecord record;
    record.field[0] = static_cast<char>((length >> 8) & 0xFF);
    record.field[1] = static_cast<char>(length & 0xFF);
    std::copy_n(name.begin(), length, record.field.begin() + 2);
    return record;
}

FontNameRecord FontNameRecord::from_bytes(std::string_view bytes) {
    FontNameRecord record;
    std::copy_n(bytes.begin(), std::min(bytes.size(), kFieldLength - 1), record.field.begin());
    return record;
}

std::uint16_t FontNameRecord::length() const {
    // Without the unsigned step, a byte of 128 or more would turn negative where char is signed.
    // Bytes 1 and 4 give 260.
    const auto high = static_cast<unsigned char>(field[0]);
    const auto low = static_cast<unsigned char>(field[1]);
    return static_cast<std::uint16_t>((high << 8) | low);
}

std::string FontNameRecord::name() const {
    const std::size_t length = std::min<std::size_t>(this->length(), kLongestName);
    return std::string(field.begin() + 2, field.begin() + 2 + static_cast<std::ptrdiff_t>(length));
}

}  // namespace talvorn::print
