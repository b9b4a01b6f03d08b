// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "timer/model/finish_corrections.hpp"
#include "timer/model/race_clock.hpp"
#include "timer/model/race_settings.hpp"

namespace talvorn::timer {

// Every change to a race, as a value. The screens turn clicks and keys into
// these; RaceKeeper::apply journals each one and then applies it, and
// recovery applies the journalled ones through the same function. Fields
// marked "settled" are what the change came to (the time a SPACE recorded,
// the bib a click assigned): apply fills them in, the journal writes them,
// and a change read back from the journal keeps them.

// The set-up screen's OK: a new race with these settings.
struct NewRace {
    RaceSettings settings;
};

// Restart: back to the set-up screen (the table stays until the next OK).
struct Restart {};

struct ClockStart {
    std::optional<ClockReading> from;  // settled: the reading it runs on from
};

struct ClockStop {
    std::optional<ClockReading> at;  // settled: the reading it stops at
};

// A click on a clock digit: column 68, 69 (minutes), 71 or 72 (seconds).
struct ClockDigit {
    int column = 0;
    ClickButton button = ClickButton::Left;
    std::optional<ClockReading> after;  // settled: the reading it gave
};

// SPACE: a finish time at the key's arrival stamp.
struct RecordTime {
    enum class Outcome { Recorded, ClockAtZero, TableFull };
    std::optional<ClockReading> reading;  // settled: the clock at the stamp
    std::optional<Outcome> outcome;       // settled
    int slot = 0;                         // settled: the slot it went into
};

// A click on a grid cell with a bib: it goes to the next bib slot.
struct AssignBib {
    int cell = 0;
    int bib = 0;   // settled
    int slot = 0;  // settled
};

// "Unk1" to "Unk5" with no change pending.
struct AddUnknown {
    int count = 0;
    int slot = 0;  // settled: the first slot of the group
};

// A picked bib replaced by a grid cell's bib, or by an unknown runner (cell 0).
struct ReplaceBib {
    int slot = 0;
    int cell = 0;
    int bib = 0;      // settled: the new bib
    int old_bib = 0;  // settled: the bib it replaced, and its cell
    int old_cell = 0;
};

struct PickBib {
    int slot = 0;
    int bib = 0;  // settled
};

struct DeleteTime {
    int slot = 0;
    ClockReading time{};  // settled: the time taken out
};

struct DeleteBib {
    int slot = 0;
    int bib = 0;  // settled: the bib taken out, and its cell
    int cell = 0;
};

// Ctrl-Z or U: the last correction put back.
struct Undo {
    std::optional<Correction> undone;  // settled
};

using ChangeValue =
    std::variant<NewRace, Restart, ClockStart, ClockStop, ClockDigit, RecordTime, AssignBib,
                 AddUnknown, ReplaceBib, PickBib, DeleteTime, DeleteBib, Undo>;

// A change and when it came: the monotonic stamp of the key or click that
// made it, and the wall clock at that instant (0 until the change is applied).
struct RaceChange {
    ChangeValue value;
    std::int64_t stamp_us = 0;
    std::int64_t wall_ms = 0;
};

}  // namespace talvorn::timer
