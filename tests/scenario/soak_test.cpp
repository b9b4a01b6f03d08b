// SPDX-License-Identifier: GPL-3.0-or-later
// A long random race on the headless backend: clicks anywhere with any
// button, keys, clock advances, bursts of SPACE, saves and restarts, with the
// finish table and the screen checked after every step.
//
// TALVORN_SOAK_EVENTS sets how many input events (default 50,000, sized for
// the sanitizer build; bench/run-all runs far more) and
// TALVORN_SOAK_SEED the seed; a failure names both, so it can be replayed.

#include <gtest/gtest.h>

#include <utility>

#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "screen/cp437.hpp"
#include "support/headless_session.hpp"
#include "timer/files/results_file.hpp"
#include "timer/model/bib_grid_layout.hpp"
#include "timer/screens/clock_view.hpp"
#include "timer/screens/finish_table_view.hpp"
#include "timer/screens/timing_screen_layout.hpp"

namespace talvorn::testing {
namespace {

using screen::CellBuffer;
using screen::KeyInput;
using screen::KeyName;
using timer::FinishTable;
using timer::kSlotCount;

constexpr long kDefaultEvents = 50'000;
constexpr std::uint64_t kDefaultSeed = 20251017;
constexpr int kBurst = 1000;
// The race's bib range: 999 grid cells over all three pages.
constexpr int kStartingBib = 1;
constexpr int kEndingBib = 1000;

long env_number(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : fallback;
}

// Clicks that would end the race or open the print dialog: the soak reaches
// *Save* and Restart only through steps that also answer what they open.
bool ends_or_leaves(int line, int column) {
    return (line == 24 && column >= 62 && column <= 67) ||  // *Save*
           (line == 24 && column >= 71 && column <= 78) ||  // Restart
           (line == 25 && column >= 61 && column <= 67) ||  // *Print*
           (line == 25 && column >= 71 && column <= 78);    // ESC-EXIT
}

// The static items of the timing screen on the cleared screen.
CellBuffer timing_screen_frame(int background_colour) {
    CellBuffer cells;
    cells.clear(static_cast<screen::Attribute>((background_colour & 0x0F) << 4));
    const screen::ScreenDescription items = timer::timing_screen_items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const screen::ItemPosition at = screen::position_of(items, i);
        cells.write_text(at.line - 1, at.column - 1, items[i].value, items[i].attribute);
    }
    return cells;
}

bool same_cells(const CellBuffer& a, const CellBuffer& b) {
    static_assert(sizeof(screen::Cell) == 2, "cells compare as bytes");
    return std::memcmp(&a.at(0, 0), &b.at(0, 0),
                       sizeof(screen::Cell) * screen::kScreenLines * screen::kScreenColumns) == 0;
}

// What the soak saw happen, so that a run that never filled the table (say)
// does not pass for one that did.
struct Coverage {
    long checks = 0;
    long times_full = 0;  // checks that found all 999 times recorded
    long bibs_full = 0;
    long saves = 0;
    long restarts = 0;
    int pages_seen = 0;  // bits 1 << page
};

class Soak {
  public:
    Soak(HeadlessSession& session, long events, std::uint64_t seed)
        : session_(session), terminal_(session.terminal), events_left_(events), random_(seed) {}

    // The set-up screen: bibs 0001 to 1000, then OK; the first check follows.
    void begin() {
        terminal_.click(15, 71).type("0001").enter().type("1000").enter();
        terminal_.click(19, 50);
        schedule_check();
    }

    const std::string& failure() const { return failure_; }
    const Coverage& coverage() const { return coverage_; }
    bool finished() const { return finished_; }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    void note(std::string action) {
        recent_.push_back(std::move(action));
        if (recent_.size() > 24) {
            recent_.pop_front();
        }
    }

    void fail(const std::string& what) {
        std::ostringstream message;
        message << what << "\nafter " << coverage_.checks << " checks; the last steps:\n";
        for (const std::string& action : recent_) {
            message << "  " << action << "\n";
        }
        failure_ = message.str();
    }

    void schedule_check() {
        terminal_.then([this](const CellBuffer& shown) { step(shown); });
    }

    // After each step: check, then script the next step (or the end).
    void step(const CellBuffer& shown) {
        ++coverage_.checks;
        check_table();
        if (failure_.empty()) {
            check_screen(shown);
        }
        if (!failure_.empty()) {
            return;  // nothing more is scripted: the run stops here
        }
        if (events_left_ <= 0) {
            // Escape: the silent save, then the end of the program.
            terminal_.escape();
            finished_ = true;
            return;
        }
        next_action();
        schedule_check();
    }

    const timer::ProgramState& state() const { return session_.program().state(); }

    void check_table() {
        const FinishTable& t = state().table;
        // Raw arrays: this runs after every step, in the sanitizer build too.
        const timer::FinishSlot* slots = t.slots.data();
        const timer::GridCell* grid = t.grid.data();
        std::ostringstream problem;
        bool whole = true;
        auto broken = [&]() -> std::ostringstream& {
            whole = false;
            return problem;
        };
        if (t.next_time_slot < 1 || t.next_time_slot > kSlotCount + 1 || t.next_bib_slot < 1 ||
            t.next_bib_slot > kSlotCount + 1) {
            broken() << "next slots out of range: times " << t.next_time_slot << ", bibs "
                     << t.next_bib_slot;
        }
        // Each bib of the grid is in its cell or in exactly one slot.
        std::array<int, timer::kGridCellCount + 1> in_slots{};
        for (int s = 1; s <= kSlotCount && whole; ++s) {
            const timer::FinishSlot& slot = slots[s - 1];
            const bool has_time = slot.minutes != 0 || slot.seconds_tenths != 0;
            if (has_time != (s < t.next_time_slot)) {
                broken() << "the times have a gap at slot " << s << " (next " << t.next_time_slot
                         << ")";
            } else if ((slot.bib != 0) != (s < t.next_bib_slot)) {
                broken() << "the bibs have a gap at slot " << s << " (next " << t.next_bib_slot
                         << ")";
            } else if (slot.minutes > 99 || slot.seconds_tenths > 599) {
                broken() << "slot " << s << " holds the time " << int(slot.minutes) << ":"
                         << slot.seconds_tenths;
            } else if (slot.bib == 0) {
                if (slot.cell != 0) {
                    broken() << "slot " << s << " has no bib but keeps cell " << slot.cell;
                }
            } else if (slot.bib == timer::kUnknownRunnerBib) {
                if (slot.cell != 0) {
                    broken() << "unknown runner in slot " << s << " keeps cell " << slot.cell;
                }
            } else if (slot.cell < 1 || slot.cell > timer::kGridCellCount ||
                       slot.bib != kStartingBib + slot.cell - 1) {
                broken() << "slot " << s << " holds bib " << slot.bib << " from cell " << slot.cell;
            } else {
                ++in_slots.data()[slot.cell];
            }
        }
        for (int c = 1; c <= timer::kGridCellCount && whole; ++c) {
            const int bib = kStartingBib + c - 1;
            const int shown = grid[c - 1].bib;
            const int in_cell = shown == bib ? 1 : 0;
            if (shown != 0 && shown != bib) {
                broken() << "cell " << c << " shows bib " << shown;
            } else if (in_cell + in_slots.data()[c] != 1) {
                broken() << "bib " << bib << " is in its cell " << in_cell << " times and in "
                         << in_slots.data()[c] << " slots";
            }
        }
        if (whole && (t.grid_page < 1 || t.grid_page > timer::kPageCount)) {
            broken() << "grid page " << t.grid_page;
        }
        if (!whole) {
            fail(problem.str());
            return;
        }
        coverage_.times_full += t.next_time_slot > kSlotCount ? 1 : 0;
        coverage_.bibs_full += t.next_bib_slot > kSlotCount ? 1 : 0;
        coverage_.pages_seen |= 1 << t.grid_page;
    }

    void check_screen(const CellBuffer& shown) {
        const CellBuffer expected = timing_screen_now();
        if (same_cells(shown, expected)) {
            return;
        }
        for (int line = 0; line < screen::kScreenLines; ++line) {
            for (int column = 0; column < screen::kScreenColumns; ++column) {
                if (shown.at(line, column) == expected.at(line, column)) {
                    continue;
                }
                std::ostringstream problem;
                problem << "the screen differs from the state at line " << line + 1 << ", column "
                        << column + 1 << ": shown '"
                        << screen::cp437_to_utf8(
                               std::string(1, static_cast<char>(shown.at(line, column).character)))
                        << "' " << std::hex << int(shown.at(line, column).attribute)
                        << ", expected '"
                        << screen::cp437_to_utf8(std::string(
                               1, static_cast<char>(expected.at(line, column).character)))
                        << "' " << int(expected.at(line, column).attribute) << std::dec
                        << "\nshown:\n"
                        << shown.dump() << "expected:\n"
                        << expected.dump();
                fail(problem.str());
                return;
            }
        }
    }

    // The timing screen drawn afresh from the program's state, as entering it
    // draws it: whatever the operations drew step by step must equal this.
    // The frame with the grid is drawn again only when the grid changed.
    CellBuffer timing_screen_now() {
        const timer::ProgramState& s = state();
        if (s.background_colour != frame_background_ || s.table.grid != drawn_grid_ ||
            s.table.grid_page != drawn_page_) {
            frame_background_ = s.background_colour;
            drawn_grid_ = s.table.grid;
            drawn_page_ = s.table.grid_page;
            if (static_frame_background_ != frame_background_) {
                static_frame_background_ = frame_background_;
                static_frame_ = timing_screen_frame(frame_background_);
            }
            frame_ = static_frame_;
            timer::draw_grid_page(s.table, frame_);
        }
        CellBuffer cells = frame_;
        timer::draw_clock(s.race_clock.read(), cells);
        timer::draw_times_column(s.table, cells);
        timer::draw_bibs_column(s.table, cells);
        return cells;
    }

    // --- the steps ---

    void click(int line, int column, int button) {
        terminal_.click(line, column, button);
        events_left_ -= 2;
    }

    // A random screen cell (1-based) where a click neither ends the program nor leaves the race.
    std::pair<int, int> random_cell() {
        for (;;) {
            const int line = pick(1, 25);
            const int column = pick(1, 80);
            if (!ends_or_leaves(line, column)) {
                return {line, column};
            }
        }
    }

    void random_click() {
        const auto [line, column] = random_cell();
        const int button = pick(1, 3);
        note("click " + std::to_string(line) + "," + std::to_string(column) + " button " +
             std::to_string(button));
        click(line, column, button);
    }

    void grid_click() {
        const timer::ScreenPosition at = timer::grid_cell_position(pick(1, timer::kCellsPerPage));
        const int column = at.column + pick(0, 3);
        note("grid click " + std::to_string(at.line) + "," + std::to_string(column));
        click(at.line, column, pick(1, 3));
    }

    void panel_click() {
        const int line = pick(12, 21);
        const int column = chance(0.5) ? pick(60, 70) : pick(72, 79);
        const int button = pick(1, 3);
        note("panel click " + std::to_string(line) + "," + std::to_string(column) + " button " +
             std::to_string(button));
        click(line, column, button);
    }

    void control_click() {
        static constexpr std::array<std::array<int, 2>, 12> kControls{{{6, 66},
                                                                       {6, 72},
                                                                       {4, 68},
                                                                       {4, 69},
                                                                       {4, 71},
                                                                       {4, 72},
                                                                       {19, 54},
                                                                       {20, 55},
                                                                       {21, 56},
                                                                       {23, 58},
                                                                       {24, 54},
                                                                       {25, 57}}};
        const auto& c = kControls[static_cast<std::size_t>(pick(0, kControls.size() - 1))];
        const int button = pick(1, 3);
        note("control click " + std::to_string(c[0]) + "," + std::to_string(c[1]) + " button " +
             std::to_string(button));
        click(c[0], c[1], button);
    }

    KeyInput random_key() {
        static constexpr std::array kNames{KeyName::Enter,   KeyName::Left,     KeyName::Right,
                                           KeyName::Up,      KeyName::Down,     KeyName::Tab,
                                           KeyName::BackTab, KeyName::Home,     KeyName::End,
                                           KeyName::PageUp,  KeyName::PageDown, KeyName::Insert,
                                           KeyName::Delete,  KeyName::Backspace};
        switch (pick(0, 2)) {
            case 0:
                return KeyInput{KeyName::Character, static_cast<std::uint8_t>(pick(0, 255)), 0};
            case 1:
                return KeyInput{KeyName::Function, 0, static_cast<std::uint8_t>(pick(1, 12))};
            default:
                return KeyInput{kNames[static_cast<std::size_t>(pick(0, kNames.size() - 1))], 0, 0};
        }
    }

    void keys() {
        const int count = pick(1, 4);
        for (int i = 0; i < count; ++i) {
            terminal_.key(random_key());
        }
        note(std::to_string(count) + " keys");
        events_left_ -= count;
    }

    void spaces(int count) {
        for (int i = 0; i < count; ++i) {
            terminal_.space();
        }
        note(std::to_string(count) + " x SPACE");
        events_left_ -= count;
    }

    void advance() {
        const std::int64_t us = chance(0.1) ? pick(0, 600'000'000) : pick(0, 3'000'000);
        terminal_.advance_us(us);
        note("advance " + std::to_string(us) + " us");
        events_left_ -= 1;
    }

    // Mouse events that are not clicks: movement, movement with a button,
    // two buttons at once; and a press held while keys and moves arrive.
    void odd_mouse() {
        const auto [line, column] = random_cell();
        static constexpr std::array<std::uint16_t, 5> kTypes{
            screen::kMouseMoved, screen::kMouseMoved | screen::kButton1Down,
            screen::kButton1Down | screen::kButton2Down,
            screen::kButton2Down | screen::kButton3Down, 0};
        if (chance(0.5)) {
            const std::uint16_t type = kTypes[static_cast<std::size_t>(pick(0, kTypes.size() - 1))];
            terminal_.mouse(type, line, column);
            note("mouse type " + std::to_string(type) + " at " + std::to_string(line) + "," +
                 std::to_string(column));
            events_left_ -= 1;
            return;
        }
        const int button = pick(1, 3);
        terminal_.press(line, column, button);
        terminal_.key(random_key());
        terminal_.space();
        terminal_.mouse(screen::kButton1Down, pick(1, 25), pick(1, 80));  // still held: ignored
        terminal_.release(pick(1, 25), pick(1, 80), button);
        note("press " + std::to_string(line) + "," + std::to_string(column) +
             " held over a key, SPACE and a press, then released");
        events_left_ -= 5;
    }

    // A click, SPACE and another click in one read from the terminal.
    void together() {
        const timer::ScreenPosition a = timer::grid_cell_position(pick(1, timer::kCellsPerPage));
        const timer::ScreenPosition b = timer::grid_cell_position(pick(1, timer::kCellsPerPage));
        using screen::InputEvent;
        using screen::MouseInput;
        terminal_.together(
            {InputEvent::of_mouse(MouseInput{screen::kButton1Down, a.line - 1, a.column - 1}),
             InputEvent::of_mouse(MouseInput{0, a.line - 1, a.column - 1}),
             InputEvent::of_key(KeyInput{KeyName::Character, ' ', 0}),
             InputEvent::of_mouse(MouseInput{screen::kButton1Down, b.line - 1, b.column - 1}),
             InputEvent::of_mouse(MouseInput{0, b.line - 1, b.column - 1})});
        note("two grid clicks around a SPACE in one read");
        events_left_ -= 5;
    }

    // A large group of unknown runners: "Unk5" clicked many times over.
    void unknown_group() {
        const int clicks = pick(5, 60);
        for (int i = 0; i < clicks; ++i) {
            click(23, pick(54, 58), pick(1, 3));
        }
        note(std::to_string(clicks) + " clicks on Unk5");
    }

    // *Save*, SPACE under its message, and Enter to close the message.
    void save() {
        terminal_.click(24, pick(62, 67));
        const int under = pick(0, 3);
        for (int i = 0; i < under; ++i) {
            terminal_.advance_us(pick(0, 500'000)).space();
        }
        terminal_.enter();
        note("*Save* with " + std::to_string(under) + " x SPACE under the message");
        ++coverage_.saves;
        events_left_ -= 4 + under;
    }

    // Restart, "n" to the save question, then OK on the set-up screen.
    void restart() {
        terminal_.click(24, pick(71, 78)).type("n").click(19, pick(50, 57));
        note("Restart without saving, then OK");
        ++coverage_.restarts;
        events_left_ -= 5;
    }

    void next_action() {
        const int roll = pick(0, 9999);
        if (roll < 2000) {
            random_click();
        } else if (roll < 3500) {
            grid_click();
        } else if (roll < 4500) {
            panel_click();
        } else if (roll < 5200) {
            control_click();
        } else if (roll < 6000) {
            keys();
        } else if (roll < 7500) {
            spaces(1);
        } else if (roll < 9000) {
            advance();
        } else if (roll < 9500) {
            odd_mouse();
        } else if (roll < 9800) {
            together();
        } else if (roll < 9970) {
            grid_click();
            spaces(pick(2, 20));
        } else if (roll < 9980) {
            unknown_group();
        } else if (roll < 9990) {
            save();
        } else if (roll < 9996) {
            spaces(kBurst);
        } else {
            restart();
        }
    }

    HeadlessSession& session_;
    screen::HeadlessTerminal& terminal_;
    long events_left_;
    std::mt19937_64 random_;
    std::deque<std::string> recent_;
    std::string failure_;
    Coverage coverage_;
    bool finished_ = false;
    CellBuffer static_frame_;  // the static items on the cleared screen
    int static_frame_background_ = -1;
    CellBuffer frame_;  // the static items and the grid page, as last drawn
    int frame_background_ = -1;
    std::array<timer::GridCell, timer::kGridCellCount> drawn_grid_{};
    int drawn_page_ = 0;
};

std::string expected_file(const FinishTable& table) {
    std::string bytes;
    for (const std::string& line : timer::results_lines(table)) {
        bytes += line + "\r\n";
    }
    return bytes;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Soak, RandomRaceKeepsTheTableAndTheScreenWhole) {
    const long events = env_number("TALVORN_SOAK_EVENTS", kDefaultEvents);
    const auto seed = static_cast<std::uint64_t>(env_number("TALVORN_SOAK_SEED", kDefaultSeed));
    SCOPED_TRACE("TALVORN_SOAK_EVENTS=" + std::to_string(events) +
                 " TALVORN_SOAK_SEED=" + std::to_string(seed));
    HeadlessSession session;
    Soak soak(session, events, seed);
    soak.begin();
    const auto status = session.run();
    ASSERT_TRUE(soak.failure().empty()) << soak.failure();
    ASSERT_TRUE(soak.finished());
    ASSERT_EQ(status, 0) << "the program did not end through the exit flow";

    // The silent save on leaving holds exactly what the table held.
    const FinishTable& table = session.program().state().table;
    EXPECT_EQ(read_file(session.directory.path() / "TALVORN.TXT"), expected_file(table));

    const Coverage& c = soak.coverage();
    std::cout << "soak: " << events << " events, " << c.checks << " checks, " << c.saves
              << " saves, " << c.restarts << " restarts, times full at " << c.times_full
              << " checks, bibs full at " << c.bibs_full << ", " << session.terminal.bells()
              << " bells\n";
    if (events >= kDefaultEvents) {
        // A run this long must have filled both halves of the table, paged
        // the grid and rung the bell, or it proved less than it claims.
        EXPECT_GT(c.times_full, 0);
        EXPECT_GT(c.bibs_full, 0);
        EXPECT_EQ(c.pages_seen, 0b1110);
        EXPECT_GT(c.restarts, 0);
        EXPECT_GT(session.terminal.bells(), 0);
    }
}

}  // namespace
}  // namespace talvorn::testing
