// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "support/headless_session.hpp"
#include "support/race_script.hpp"

namespace talvorn::testing {
namespace {

// A double click on what closes a pop-up: the second press must not fall
// through onto the grid cell that lies under it.
struct DoubleClickCase {
    const char* name;
    std::function<void(screen::HeadlessTerminal&)> open;  // brings the pop-up up
    int line;                                             // where the pop-up closes
    int column;
    int second_line;  // where the second click lands
    int second_column;
    std::int64_t gap_us;  // between the two presses
    int bibs_assigned;    // by the second click, once back on the timing screen
};

void PrintTo(const DoubleClickCase& c, std::ostream* os) {
    *os << c.name;
}

std::string case_name(const ::testing::TestParamInfo<DoubleClickCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    }
    return name;
}

class DoubleClick : public ::testing::TestWithParam<DoubleClickCase> {};

TEST_P(DoubleClick, TheSecondPressOfTheClickThatClosedAPopUpIsDropped) {
    const DoubleClickCase& c = GetParam();
    HeadlessSession session;
    begin_race(session.terminal).click(6, 66).advance_hundredths(100).space();
    c.open(session.terminal);
    session.terminal.press(c.line, c.column)
        .advance_us(60'000)
        .release(c.line, c.column)
        .advance_us(c.gap_us - 60'000)
        .click(c.second_line, c.second_column)
        .click(25, 72);  // ESC-EXIT
    ASSERT_TRUE(session.run().has_value());
    EXPECT_EQ(session.program().state().table.next_bib_slot, 1 + c.bibs_assigned);
}

const auto open_print_dialog = [](screen::HeadlessTerminal& t) { t.click(25, 62); };
const auto open_saved_message = [](screen::HeadlessTerminal& t) { t.click(24, 63); };

INSTANTIATE_TEST_SUITE_P(
    PopUps, DoubleClick,
    ::testing::Values(
        DoubleClickCase{"print dialog GO", open_print_dialog, 20, 47, 20, 47, 150'000, 0},
        DoubleClickCase{"print dialog CANCEL", open_print_dialog, 20, 27, 20, 27, 150'000, 0},
        DoubleClickCase{"message box", open_saved_message, 12, 20, 12, 20, 399'000, 0},
        // Not a double click: the second click is a click of its own.
        DoubleClickCase{"message box, second click later", open_saved_message, 12, 20, 12, 20,
                        450'000, 1},
        DoubleClickCase{"message box, second click elsewhere", open_saved_message, 12, 20, 12, 21,
                        150'000, 1},
        DoubleClickCase{"print dialog CANCEL, then the grid later", open_print_dialog, 20, 27, 20,
                        27, 500'000, 1}),
    case_name);

// Restart, "SAVE CURRENT FILE?", a double click on * YES *: the first press
// answers, the save confirms, and the second press must not close the
// confirmation unread.
TEST(DoubleClick, ASecondPressOnYesLeavesTheConfirmationThatFollows) {
    HeadlessSession session;
    begin_race(session.terminal).click(6, 66).advance_hundredths(100).space();
    session.terminal
        .click(24, 72)  // Restart
        .click(14, 33)
        .advance_us(120'000)
        .click(14, 33)
        .then([](const screen::CellBuffer& cells) {
            EXPECT_EQ(text_at(cells, 9, 15, 23), "FILE SAVED SUCCESSFULLY");
        })
        .enter()
        .then([](const screen::CellBuffer& cells) {
            EXPECT_NE(text_at(cells, 9, 15, 23), "FILE SAVED SUCCESSFULLY");
        });
    EXPECT_FALSE(session.run().has_value());  // on the set-up screen when the script ends
}

}  // namespace
}  // namespace talvorn::testing
