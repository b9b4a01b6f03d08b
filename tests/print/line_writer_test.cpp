// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/colour_codes.hpp"
#include "print/font_name_record.hpp"
#include "print/line_writer.hpp"
#include "print_fixture.hpp"

namespace talvorn::print {
namespace {

using testing::full_line;

// Checks how a 500-character report line is cut into runs of text, box drawing and colour codes,
// and how colour digits and font name records are read. The small builders make the expected
// pieces, which split_line must return in order with exact lengths. Each input line is padded with
// spaces to 500 first, so a trailing text run includes the padding left after the characters
// already consumed. The colour and font tests call their functions directly and share no state
// with the splitting cases.
LinePiece text(std::string bytes) {
    return {PieceKind::Text, std::move(bytes)};
}
LinePiece draw(std::string bytes) {
    return {PieceKind::LineDraw, std::move(bytes)};
}
LinePiece colour(std::string digits) {
    return {PieceKind::Colour, std::move(digits)};
}

}  // namespace

// Stands outside the unnamed namespace so that argument-dependent lookup from GoogleTest can find
// it beside LinePiece. It prints the full byte count but trims trailing spaces, which keeps a
// padded 500-character run readable.
void PrintTo(const LinePiece& piece, std::ostream* out) {
    // Indexed by the numeric value of PieceKind, so the order here must follow the enumerators.
    static const char* const kKinds[] = {"text", "line-draw", "colour"};
    std::string shown = piece.bytes;
    // For a piece of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased.
    shown.erase(shown.find_last_not_of(' ') + 1);
    *out << kKinds[static_cast<int>(piece.kind)] << "(" << piece.bytes.size() << ":" << shown
         << ")";
}

namespace {

// Two digits make a code of six characters: escape, "*", "v", the digits and "S".
std::string colour_code(std::string_view digits) {
    return std::string("\x1b*v") + std::string(digits) + "S";
}

const std::string kBoxes = "\xb3\xc4\xda";  // │ ─ ┌

struct SplitCase {
    const char* name;
    std::string line;  // padded to 500
    std::vector<LinePiece> pieces;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class SplitLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLine, GivesTheRunsInOrder) {
    EXPECT_EQ(split_line(full_line(GetParam().line)), GetParam().pieces);
}

// Each expected tail is 500 minus what came before it: "AB" and three box characters leave 495,
// nine characters and a six-character code leave 485. Bytes 178 and 224 fall just outside the
// box-drawing range and stay text. An escape at position 496 has room for five of its six
// characters, so the text ends there and the partial code gives no piece. One starting at 495 fits
// exactly and leaves no empty text run behind it.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLine,
    ::testing::Values(
        SplitCase{"plain text runs to position 500", "AB", {text(full_line("AB"))}},
        SplitCase{"text and box drawing",
                  "AB" + kBoxes + "CD",
                  {text("AB"), draw(kBoxes), text(full_line("CD").substr(0, 495))}},
        SplitCase{
            "box drawing first", kBoxes + "X", {draw(kBoxes), text(full_line("X").substr(0, 497))}},
        SplitCase{"the box-drawing range is 179 to 223",
                  "\xb2\xb3\xdf\xe0",
                  {text("\xb2"), draw("\xb3\xdf"), text(full_line("\xe0").substr(0, 497))}},
        SplitCase{"carriage return at position 1", "\rTEXT", {}},
        SplitCase{"carriage return ends the line", "AB\rCD", {text("AB")}},
        SplitCase{"colour code at position 10",
                  "123456789" + colour_code("12") + "REST",
                  {text("123456789"), colour("12"), text(full_line("REST").substr(0, 485))}},
        SplitCase{"unknown colour digits still take six characters",
                  "AB" + colour_code("99") + "CD",
                  {text("AB"), colour("99"), text(full_line("CD").substr(0, 492))}},
        SplitCase{"a colour code between box characters keeps the line-draw run kind",
                  kBoxes + colour_code("46") + kBoxes + "\r",
                  {draw(kBoxes), colour("46"), draw(kBoxes)}},
        SplitCase{"escape at position 496 ends the text",
                  std::string(495, 'x') + "\x1b*v12",
                  {text(std::string(495, 'x'))}},
        SplitCase{"escape at position 500 ends the text",
                  std::string(499, 'x') + "\x1b",
                  {text(std::string(499, 'x'))}},
        SplitCase{"a colour code ending at position 500 is read whole",
                  std::string(494, 'x') + colour_code("01"),
                  {text(std::string(494, 'x')), colour("01")}}),
    testing::case_name<SplitCase>);

TEST(ColourCodes, KnownDigitsAndTheirColours) {
    struct Case {
        const char* digits;
        std::optional<ColourEntry> entry;
    };
    // Adding 40 to a listed text code gives a listed background code, but the colours need not
    // agree: "06" is 0, 128, 128 while "46" is 0, 0, 255. Digits outside the table, blanks
    // included, must give nullopt and not a default colour.
    const Case cases[] = {
        {"12", ColourEntry{ColourGroup::Text, {255, 0, 0}}},
        {"08", ColourEntry{ColourGroup::Text, {255, 255, 0}}},
        {"10", ColourEntry{ColourGroup::Text, {0, 255, 0}}},
        {"02", ColourEntry{ColourGroup::Text, {0, 255, 255}}},
        {"06", ColourEntry{ColourGroup::Text, {0, 128, 128}}},
        {"04", ColourEntry{ColourGroup::Text, {255, 0, 255}}},
        {"01", ColourEntry{ColourGroup::Text, {0, 0, 0}}},
        {"52", ColourEntry{ColourGroup::Background, {255, 0, 0}}},
        {"48", ColourEntry{ColourGroup::Background, {255, 255, 0}}},
        {"50", ColourEntry{ColourGroup::Background, {0, 255, 0}}},
        {"42", ColourEntry{ColourGroup::Background, {0, 255, 255}}},
        {"46", ColourEntry{ColourGroup::Background, {0, 0, 255}}},
        {"44", ColourEntry{ColourGroup::Background, {154, 0, 255}}},
        {"45", ColourEntry{ColourGroup::Background, {255, 0, 255}}},
        {"40", ColourEntry{ColourGroup::Background, {255, 255, 255}}},
        {"41", ColourEntry{ColourGroup::Background, {0, 0, 0}}},
        // No digits give white text (on the white background every text entry sets).
        {"00", std::nullopt},
        {"14", std::nullopt},
        {"99", std::nullopt},
        {"6 ", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colour_entry(c.digits), c.entry) << c.digits;
    }
}

// The eleven letters of "COURIER NEW" are stored as bytes 0 and 11, followed by the name. A name
// over 13 characters is cut, so "A NAME LONGER THAN THIRTEEN" keeps "A NAME LONGER".
TEST(FontNameRecord, HoldsALengthMostSignificantByteFirstAndTheName) {
    const FontNameRecord record = FontNameRecord::of("COURIER NEW");
    EXPECT_EQ(record.field[0], '\0');
    EXPECT_EQ(record.field[1], '\x0b');
    EXPECT_EQ(std::string(record.field.data() + 2, 11), "COURIER NEW");
    EXPECT_EQ(record.length(), 11);
    EXPECT_EQ(record.name(), "COURIER NEW");
    EXPECT_EQ(FontNameRecord::of("LETTER GOTHIC").length(), 13);
    EXPECT_EQ(FontNameRecord::of("A NAME LONGER THAN THIRTEEN").name(), "A NAME LONGER");
}

TEST(FontNameRecord, ReadFromTheFirstFifteenCharactersOfALine) {
    struct Case {
        std::string bytes;
        std::string name;
    };
    // The explicit size of 2 keeps the zero bytes, which would otherwise end the string literal
    // early. Bytes 1 and 0 mean a length of 256 and two spaces mean 8224; both are limited to the
    // 13 characters held. A length of 0 gives an empty name.
    const Case cases[] = {
        {std::string("\0\x07", 2) + "COURIER and the rest", "COURIER"},
        {std::string("\0\x0d", 2) + "LETTER GOTHIC", "LETTER GOTHIC"},
        // A length beyond the record's 13 characters reads only what the record holds.
        {std::string("\x01\x00", 2) + "ARIAL NARROW BOLD", "ARIAL NARROW "},
        {"  SPACES AS LENGTH", "SPACES AS LEN"},
        {std::string("\0\0", 2) + "ANYTHING", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontNameRecord::from_bytes(c.bytes).name(), c.name) << c.bytes;
    }
}

}  // namespace
}  // namespace talvorn::print
