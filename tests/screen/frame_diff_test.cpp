// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/frame_diff.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace talvorn::screen {

void PrintTo(const CellChange& change, std::ostream* os) {
    *os << "line " << change.line << " column " << change.column << " '"
        << static_cast<int>(change.cell.character) << "' attribute "
        << static_cast<int>(change.cell.attribute);
}

namespace {

std::vector<CellChange> changes(FrameDiff& diff, const CellBuffer& frame) {
    const auto span = diff.changes(frame);
    return {span.begin(), span.end()};
}

CellBuffer pattern() {
    CellBuffer cells;
    cells.clear(kGreyOnBlack);
    cells.write_text(0, 0, "Race Name", kWhiteOnGreen);
    cells.fill(24, 70, 10, '#', kBlackOnLightRed);
    return cells;
}

// Every cell of the frame, line by line, left to right.
void expect_whole(const std::vector<CellChange>& sent, const CellBuffer& frame) {
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(kScreenLines * kScreenColumns));
    std::size_t i = 0;
    for (int line = 0; line < kScreenLines; ++line) {
        for (int column = 0; column < kScreenColumns; ++column, ++i) {
            EXPECT_EQ(sent[i], (CellChange{line, column, frame.at(line, column)}));
        }
    }
}

TEST(FrameDiff, SendsTheFirstFrameWholeAndTheSameFrameNotAtAll) {
    FrameDiff diff;
    const CellBuffer frame = pattern();
    expect_whole(changes(diff, frame), frame);
    EXPECT_TRUE(changes(diff, frame).empty());
    EXPECT_TRUE(changes(diff, frame).empty());
}

TEST(FrameDiff, SendsOnlyTheCellsThatChanged) {
    FrameDiff diff;
    CellBuffer frame = pattern();
    changes(diff, frame);

    frame.at(0, 0).character = 'r';                // the first cell
    frame.at(11, 7).attribute = kBlackOnLightRed;  // the colour alone
    frame.at(12, 79).character = '9';              // the last column
    frame.at(24, 79) = Cell{'*', kWhiteOnWhite};   // the last cell of the last line
    EXPECT_EQ(changes(diff, frame), (std::vector<CellChange>{{0, 0, Cell{'r', kWhiteOnGreen}},
                                                             {11, 7, Cell{' ', kBlackOnLightRed}},
                                                             {12, 79, Cell{'9', kGreyOnBlack}},
                                                             {24, 79, Cell{'*', kWhiteOnWhite}}}));
    EXPECT_TRUE(changes(diff, frame).empty());

    // A cell put back as it was is a change again: the terminal shows the new one.
    frame.at(12, 79).character = ' ';
    EXPECT_EQ(changes(diff, frame), (std::vector<CellChange>{{12, 79, Cell{' ', kGreyOnBlack}}}));
}

// After a resize (or the size notice drawn over the cells) the terminal no
// longer shows the frame: all of it goes again, once.
TEST(FrameDiff, SendsEverythingAgainAfterForget) {
    FrameDiff diff;
    CellBuffer frame = pattern();
    changes(diff, frame);
    diff.forget();
    expect_whole(changes(diff, frame), frame);
    EXPECT_TRUE(changes(diff, frame).empty());

    frame.at(3, 40).character = 'x';
    diff.forget();
    expect_whole(changes(diff, frame), frame);
}

}  // namespace
}  // namespace talvorn::screen
