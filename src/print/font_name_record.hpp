// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvorn::print {

// A font name as the print module holds it: a 2-byte length, most significant byte first,
// then the name (at most 13 characters) in a 16-character field; anything after the name
// is ignored.
struct FontNameRecord {
    static constexpr std::size_t kFieldLength = 16;
    static constexpr std::size_t kLongestName = 13;

    std::array<char, kFieldLength> field{};

    // The record for a name (cut to 13 characters).
    static FontNameRecord of(std::string_view name);
    // The record given as its stored bytes (the argument of "FONT": the first 15 characters
    // of the line). A length above 13 counts as 13.
    static FontNameRecord from_bytes(std::string_view bytes);

    std::uint16_t length() const;
    std::string name() const;

    bool operator==(const FontNameRecord&) const = default;
};

// The fonts of a job.
inline constexpr std::string_view kCourierNew = "COURIER NEW";
inline constexpr std::string_view kCourier = "COURIER";
inline constexpr std::string_view kLetterGothic = "LETTER GOTHIC";
inline constexpr std::string_view kLineDraw = "MF LINEDRAW";
inline constexpr std::string_view kDocumentTitle = "MORVA REPORT";

}  // namespace talvorn::print
