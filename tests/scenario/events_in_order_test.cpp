// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/headless_session.hpp"
#include "support/race_script.hpp"

namespace talvorn::testing {
namespace {

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

screen::InputEvent left(std::uint16_t type, int line, int column) {
    return screen::InputEvent::of_mouse({type, line - 1, column - 1});
}

// A box closed by a click leaves that click's release queued; whatever comes
// after it in one write is taken in the order it came.
struct ClosedByAClick {
    const char* what;
    std::function<void(screen::HeadlessTerminal&)> open;
    int line;  // where the click closes it
    int column;
};

TEST(EventsInOrder, AKeyNeverJumpsOverAClickAfterABoxClosedByAClick) {
    const ClosedByAClick cases[] = {
        {"print dialog GO", [](screen::HeadlessTerminal& t) { t.click(25, 62); }, 20, 47},
        {"message box", [](screen::HeadlessTerminal& t) { t.click(24, 63); }, 12, 20},
    };
    for (const ClosedByAClick& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessSession session;
        begin_race(session.terminal).click(6, 66).advance_hundredths(100).space();
        c.open(session.terminal);
        session.terminal.advance_hundredths(50).together({
            left(screen::kButton1Down, c.line, c.column),
            left(0, c.line, c.column),
            left(screen::kButton1Down, 6, 72),  // STOP
            left(0, 6, 72),
            screen::InputEvent::of_key({screen::KeyName::Character, ' ', 0}),
        });
        EXPECT_FALSE(session.run().has_value());
        std::string journal =
            file_text(session.state_directory.path() / "talvorn" / "race-current.journal");
        journal.erase(journal.find('\0') == std::string::npos ? journal.size()
                                                              : journal.find('\0'));
        // The SPACE came after STOP: it is not the second finish of the
        // running race (a stopped clock records none).
        const auto stop = journal.find("STOP AT");
        ASSERT_NE(stop, std::string::npos) << journal;
        EXPECT_EQ(journal.find("TIME SLOT 2"), std::string::npos) << journal;
    }
}

}  // namespace
}  // namespace talvorn::testing
