// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/terminal_colours.hpp"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <tuple>
#include <vector>

#include "support/case_names.hpp"

namespace talvorn::screen {

// Checks how an attribute is turned into the look a terminal with a given number of colours can
// show, and how colour pairs get their numbers. The CellLook tests compare cell_look with looks
// built by the colours and plain helpers, first over the whole palette and then over a table of
// named cases. The ColourPairs tests pass a recording PairMaker to pair_for, so they see which
// pairs were really made. PrintTo sits in CellLook's own namespace, where gtest finds it by
// argument-dependent lookup, and prints a failed look as, say, "colours 7 on 2 bold".
void PrintTo(const CellLook& look, std::ostream* os) {
    *os << (look.coloured ? "colours " : "no colours ") << look.foreground << " on "
        << look.background << (look.bold ? " bold" : "") << (look.reverse ? " reverse" : "");
}

namespace {

// Each text palette colour (black, blue, green, cyan, red, magenta, brown,
// light grey, then their light forms) as a terminal colour number.
constexpr std::array<short, 16> kTerminalNumberOf = {0, 4,  2,  6,  1, 5,  3,  7,
                                                     8, 12, 10, 14, 9, 13, 11, 15};

// A look expected on a terminal with colours; reverse is fixed at false because the colours
// themselves show the background.
CellLook colours(short foreground, short background, bool bold = false) {
    return CellLook{true, foreground, background, bold, false};
}

// A look expected without colours: both numbers stay 0, and only bold and reverse can tell cells
// apart.
CellLook plain(bool bold, bool reverse) {
    return CellLook{false, 0, 0, bold, reverse};
}

TEST(CellLook, SixteenColoursShowEveryPaletteColourAsItself) {
    for (const int terminal_colours : {16, 88, 256}) {
        for (int c = 0; c < 16; ++c) {
            const auto colour = static_cast<Colour>(c);
            SCOPED_TRACE(::testing::Message() << terminal_colours << " colours, palette " << c);
            // For palette colour 1, blue, the table gives 4, so blue on black must be 4 on 0 and
            // light grey on blue 7 on 4.
            EXPECT_EQ(cell_look(make_attribute(colour, kBlack), terminal_colours),
                      colours(kTerminalNumberOf[static_cast<std::size_t>(c)], 0));
            EXPECT_EQ(cell_look(make_attribute(kLightGrey, colour), terminal_colours),
                      colours(7, kTerminalNumberOf[static_cast<std::size_t>(c)]));
        }
    }
}

TEST(CellLook, EightColoursMakeBrightForegroundsBoldAndLightBackgroundsDark) {
    for (int c = 0; c < 16; ++c) {
        const auto colour = static_cast<Colour>(c);
        // Dropping bit 3 maps a light colour to its dark form: light red, 12, becomes 4, which is
        // terminal colour 1. In the foreground bold makes up for the lost brightness; in the
        // background nothing does.
        const short dark_twin = kTerminalNumberOf[static_cast<std::size_t>(c & 7)];
        SCOPED_TRACE(::testing::Message() << "palette " << c);
        EXPECT_EQ(cell_look(make_attribute(colour, kBlack), 8), colours(dark_twin, 0, c >= 8));
        EXPECT_EQ(cell_look(make_attribute(kLightGrey, colour), 8), colours(7, dark_twin));
    }
}

struct Case {
    // Becomes the gtest case name with each character other than a letter or digit turned into
    // '_', so names must still differ after that.
    const char* name;
    Attribute attribute;
    // How many colours the terminal has, not a colour number.
    int terminal_colours;
    CellLook expected;
};

// Without this, gtest would print the raw bytes of the struct when a case fails.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class CellLookTable : public ::testing::TestWithParam<Case> {};

// The table probes the limits between the three behaviours: 15 colours are treated as 8, and 7 as
// none. Without colours a light foreground gives bold and a background such as green or light red
// gives reverse, so dark grey on green gets both, while blue on black gets neither.
TEST_P(CellLookTable, ShowsTheAttributeAsTheTerminalCan) {
    EXPECT_EQ(cell_look(GetParam().attribute, GetParam().terminal_colours), GetParam().expected);
}

// The attributes the screens use, on each kind of terminal.
INSTANTIATE_TEST_SUITE_P(
    ScreenAttributes, CellLookTable,
    ::testing::Values(
        Case{"grey on black, 16 colours", kGreyOnBlack, 16, colours(7, 0)},
        Case{"dark grey on green, 16 colours", kDarkGreyOnGreen, 16, colours(8, 2)},
        Case{"white on green, 16 colours", kWhiteOnGreen, 16, colours(15, 2)},
        Case{"black on light red, 16 colours", kBlackOnLightRed, 16, colours(0, 9)},
        Case{"white on white, 256 colours", kWhiteOnWhite, 256, colours(15, 15)},
        Case{"grey on black, 8 colours", kGreyOnBlack, 8, colours(7, 0)},
        Case{"dark grey on green, 8 colours", kDarkGreyOnGreen, 8, colours(0, 2, true)},
        Case{"white on green, 8 colours", kWhiteOnGreen, 8, colours(7, 2, true)},
        Case{"black on light red is black on red, 8 colours", kBlackOnLightRed, 8, colours(0, 1)},
        Case{"white on white is bold grey on grey, 8 colours", kWhiteOnWhite, 8,
             colours(7, 7, true)},
        Case{"15 colours count as 8", kBlackOnLightRed, 15, colours(0, 1)},
        Case{"grey on black, no colours", kGreyOnBlack, 0, plain(false, false)},
        Case{"dark grey on black is bold, no colours", 0x08, 0, plain(true, false)},
        Case{"dark grey on green, no colours", kDarkGreyOnGreen, 0, plain(true, true)},
        Case{"black on light red is reversed, no colours", kBlackOnLightRed, 0, plain(false, true)},
        Case{"white on white, 2 colours", kWhiteOnWhite, 2, plain(true, true)},
        Case{"blue on black is not reversed, 7 colours", 0x01, 7, plain(false, false)}),
    ::talvorn::testing::CaseName{});

// Records the pairs made, and refuses them while `refuse` is set.
struct PairMaker {
    // Pair number, foreground and background, in the order the pairs were made.
    std::vector<std::tuple<short, short, short>> made;
    bool refuse = false;

    // Called by pair_for when it needs a new pair; returning false reports that the pair could not
    // be made.
    bool operator()(short pair, short foreground, short background) {
        if (refuse) {
            return false;
        }
        made.emplace_back(pair, foreground, background);
        return true;
    }
};

TEST(ColourPairs, MakesEachPairOnceWhenFirstNeeded) {
    ColourPairs pairs;
    pairs.reset(256);
    PairMaker maker;
    EXPECT_EQ(pairs.pair_for(7, 0, maker), 1);
    EXPECT_EQ(pairs.pair_for(0, 9, maker), 2);
    // A repeated request returns the number given before without calling the maker, which is why
    // the list below has four entries for five requests.
    EXPECT_EQ(pairs.pair_for(7, 0, maker), 1);
    EXPECT_EQ(pairs.pair_for(0, 0, maker), 3);  // black on black is a pair too, not pair 0
    EXPECT_EQ(pairs.pair_for(15, 15, maker), 4);
    using Made = std::tuple<short, short, short>;
    EXPECT_EQ(maker.made,
              (std::vector<Made>{Made{1, 7, 0}, Made{2, 0, 9}, Made{3, 0, 0}, Made{4, 15, 15}}));
}

TEST(ColourPairs, GivesTheTerminalsOwnColoursWhenNoPairIsLeftOrOneIsRefused) {
    ColourPairs pairs;
    // The argument counts pair 0 too, which stands for the terminal's own colours and is not
    // handed out as a new pair.
    pairs.reset(3);  // pairs 1 and 2
    PairMaker maker;
    EXPECT_EQ(pairs.pair_for(1, 2, maker), 1);
    EXPECT_EQ(pairs.pair_for(2, 3, maker), 2);
    // Numbers 1 and 2 are used up, so a third combination falls back to 0.
    EXPECT_EQ(pairs.pair_for(3, 4, maker), 0);
    EXPECT_EQ(pairs.pair_for(1, 2, maker), 1);  // those made are kept

    pairs.reset(256);  // a new screen: its pairs start afresh
    maker.refuse = true;
    // A refusal uses up no number: the next attempt for the same colours gets 1.
    EXPECT_EQ(pairs.pair_for(3, 4, maker), 0);
    maker.refuse = false;
    EXPECT_EQ(pairs.pair_for(3, 4, maker), 1);  // asked again, on the same number
    EXPECT_EQ(pairs.pair_for(2, 3, maker), 2);

    pairs.reset(0);  // a terminal without colour pairs
    // The maker would accept here, so the 0 comes from the empty range alone.
    EXPECT_EQ(pairs.pair_for(7, 0, maker), 0);
}

}  // namespace
}  // namespace talvorn::screen
