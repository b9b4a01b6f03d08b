// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/journal/journal_parsing.hpp"

#include <vector>

#include "timer/journal/journal_text.hpp"

namespace talvorn::timer {

namespace {

using Tokens = std::vector<Token>;

// The date takes 10 characters, the T 1, the time with milliseconds 12 and the offset 6, which
// makes 29.
constexpr std::size_t kWallLength = 29;  // 2026-12-18T14:02:11.250+01:00

// A bib must be exactly four unquoted characters: "0042" reads as 42, while "42" is refused.
std::optional<int> bib_of(const Token& t) {
    if (t.quoted || t.text.size() != 4) {
        return std::nullopt;
    }
    return number_in(t, 0, 9999);
}

// Cell 0 is accepted here; an entry that needs a real cell, such as BIB, refuses it itself.
std::optional<int> cell_of(const Token& t) {
    return number_in(t, 0, kGridCellCount);
}

// "SLOT n" at t[at].
std::optional<int> slot_at(const Tokens& t, std::size_t at) {
    if (t.size() <= at + 1 || !is_word(t[at], "SLOT")) {
        return std::nullopt;
    }
    return number_in(t[at + 1], 1, kSlotCount);
}

// "<bib> CELL <cell>" at t[at].
bool bib_cell_at(const Tokens& t, std::size_t at, int& bib, int& cell) {
    // Three tokens are needed from t[at] on, so the size is tested before any is looked at. The
    // outputs are set only when both numbers are good.
    if (t.size() < at + 3 || !is_word(t[at + 1], "CELL")) {
        return false;
    }
    const auto b = bib_of(t[at]);
    const auto c = cell_of(t[at + 2]);
    if (!b || !c) {
        return false;
    }
    bib = *b;
    cell = *c;
    return true;
}

std::optional<int> digit_column(const Token& t) {
    if (is_word(t, "MINUTES-TENS")) {
        return kClockMinutesTensColumn;
    }
    if (is_word(t, "MINUTES-UNITS")) {
        return kClockMinutesUnitsColumn;
    }
    if (is_word(t, "SECONDS-TENS")) {
        return kClockSecondsTensColumn;
    }
    if (is_word(t, "SECONDS-UNITS")) {
        return kClockSecondsUnitsColumn;
    }
    return std::nullopt;
}

std::optional<RaceSettings> settings_of(const Tokens& t) {
    // The count is tested first because the other tests index up to t[9]. The order is the one
    // Body writes for NewRace.
    if (t.size() != 10 || !is_word(t[1], "NAME") || !t[2].quoted || !is_word(t[3], "FILE") ||
        !t[4].quoted || !is_word(t[5], "BIBS") || !t[6].quoted || !t[7].quoted ||
        !is_word(t[8], "LOCATION")) {
        return std::nullopt;
    }
    RaceSettings s;
    s.race_name = t[2].text;
    s.file_save_name = t[4].text;
    s.starting_bib = t[6].text;
    s.ending_bib = t[7].text;
    if (is_word(t[9], "CURRENT")) {
        s.file_location = FileLocation::CurrentDirectory;
    } else if (is_word(t[9], "DISKETTE")) {
        s.file_location = FileLocation::Diskette;
    } else {
        return std::nullopt;
    }
    return s;
}

// A correction in the words correction_words() writes, from t[at] on.
std::optional<Correction> correction_of(const Tokens& t, std::size_t at) {
    if (t.size() <= at) {
        return std::nullopt;
    }
    // Counts only the correction's own tokens, so the lengths below hold both for an entry of its
    // own (at is 0) and for one after UNDO (at is 1). "DELETE-TIME SLOT 13 12:04.5" gives 4 in
    // either place.
    const std::size_t n = t.size() - at;
    Correction c;
    // All four forms have SLOT and its number straight after the first word, so the slot is read
    // before the kind is known.
    const auto slot = slot_at(t, at + 1);
    if (!slot) {
        return std::nullopt;
    }
    c.slot = *slot;
    if (is_word(t[at], "DELETE-TIME") && n == 4) {
        const auto r = reading_of(t[at + 3]);
        if (!r) {
            return std::nullopt;
        }
        c.kind = Correction::Kind::DeleteTime;
        c.time = *r;
        return c;
    }
    if (is_word(t[at], "DELETE-BIB") && n == 6 && bib_cell_at(t, at + 3, c.bib, c.cell)) {
        c.kind = Correction::Kind::DeleteBib;
        return c;
    }
    // The replacement pair starts at the fourth token and the old pair at the eighth, after WAS;
    // they go to new_bib and new_cell, and to bib and cell.
    if (is_word(t[at], "REPLACE") && n == 10 && bib_cell_at(t, at + 3, c.new_bib, c.new_cell) &&
        is_word(t[at + 6], "WAS") && bib_cell_at(t, at + 7, c.bib, c.cell)) {
        c.kind = Correction::Kind::Replace;
        return c;
    }
    if (is_word(t[at], "UNKNOWN") && n == 5 && is_word(t[at + 3], "COUNT")) {
        const auto count = number_in(t[at + 4], 1, 5);
        if (!count) {
            return std::nullopt;
        }
        c.kind = Correction::Kind::Unknown;
        c.count = *count;
        return c;
    }
    return std::nullopt;
}

// Needs at least one token, which parse_journal_line() ensures. Nearly every form tests its exact
// token count, so a line with words missing or left over is refused rather than half read.
std::optional<ChangeValue> change_of(const Tokens& t) {
    const Token& what = t[0];
    const std::size_t n = t.size();
    if (is_word(what, "RACE")) {
        if (const auto s = settings_of(t)) {
            return NewRace{*s};
        }
        return std::nullopt;
    }
    if (is_word(what, "RESTART") && n == 1) {
        return Restart{};
    }
    if ((is_word(what, "START") || is_word(what, "STOP")) && n == 3 && is_word(t[1], "AT")) {
        const auto r = reading_of(t[2]);
        if (!r) {
            return std::nullopt;
        }
        if (is_word(what, "START")) {
            return ClockStart{*r};
        }
        return ClockStop{*r};
    }
    if (is_word(what, "DIGIT") && n == 5 && is_word(t[3], "TO")) {
        const auto column = digit_column(t[1]);
        const bool up = is_word(t[2], "UP");
        const auto r = reading_of(t[4]);
        if (!column || (!up && !is_word(t[2], "DOWN")) || !r) {
            return std::nullopt;
        }
        // DOWN comes back as ClickButton::Other, whichever button other than the left one was
        // pressed.
        return ClockDigit{*column, up ? ClickButton::Left : ClickButton::Other, *r};
    }
    if (is_word(what, "TIME") && n == 4) {
        const auto slot = slot_at(t, 1);
        const auto r = reading_of(t[3]);
        if (!slot || !r) {
            return std::nullopt;
        }
        return RecordTime{*r, RecordTime::Outcome::Recorded, *slot};
    }
    if (is_word(what, "SPACE") && n == 6 && is_word(t[1], "NOT") && is_word(t[2], "RECORDED") &&
        is_word(t[3], "AT")) {
        const auto r = reading_of(t[4]);
        const bool zero = is_word(t[5], "CLOCK-AT-ZERO");
        if (!r || (!zero && !is_word(t[5], "TABLE-FULL"))) {
            return std::nullopt;
        }
        // A SPACE that was not recorded has no slot in its entry, so the slot is given as 0,
        // outside the valid range that starts at 1.
        return RecordTime{
            *r, zero ? RecordTime::Outcome::ClockAtZero : RecordTime::Outcome::TableFull, 0};
    }
    if (is_word(what, "BIB") && n == 6) {
        const auto slot = slot_at(t, 1);
        AssignBib c;
        // A bib assigned from the grid must have a cell, so 0 is refused here although
        // bib_cell_at() lets it through.
        if (!slot || !bib_cell_at(t, 3, c.bib, c.cell) || c.cell == 0) {
            return std::nullopt;
        }
        c.slot = *slot;
        return c;
    }
    if (is_word(what, "PICK") && n == 4) {
        const auto slot = slot_at(t, 1);
        const auto bib = bib_of(t[3]);
        if (!slot || !bib) {
            return std::nullopt;
        }
        return PickBib{*slot, *bib};
    }
    if (is_word(what, "UNDO")) {
        if (n == 1) {
            return Undo{};
        }
        // Words after UNDO that do not form a correction make the whole line unreadable; it is not
        // taken as a bare UNDO.
        if (const auto c = correction_of(t, 1)) {
            return Undo{*c};
        }
        return std::nullopt;
    }
    // What is left are the changes that share their wording with corrections, so they are read as
    // a Correction and then turned into the change itself.
    const std::optional<Correction> c = correction_of(t, 0);
    if (!c) {
        return std::nullopt;
    }
    switch (c->kind) {
        case Correction::Kind::DeleteTime:
            return DeleteTime{c->slot, c->time};
        case Correction::Kind::DeleteBib:
            return DeleteBib{c->slot, c->bib, c->cell};
        case Correction::Kind::Replace:
            // The new pair is passed cell first and the old pair bib first; these values are all
            // plain numbers, so a swap would still compile.
            return ReplaceBib{c->slot, c->new_cell, c->new_bib, c->bib, c->cell};
        case Correction::Kind::Unknown:
            return AddUnknown{c->count, c->slot};
    }
    return std::nullopt;
}

}  // namespace

std::optional<JournalLine> parse_journal_line(std::string_view line) {
    if (line.size() < kWallLength + 4 || line[kWallLength] != ' ') {
        return std::nullopt;
    }
    const auto wall = wall_clock_of(line.substr(0, kWallLength));
    const auto words = tokens_of(line.substr(kWallLength + 1));
    if (!wall || !words || words->size() < 2) {
        return std::nullopt;
    }
    const auto stamp = number_of(words->front());
    if (!stamp) {
        return std::nullopt;
    }
    const Tokens t(words->begin() + 1, words->end());
    JournalLine out;
    out.change.stamp_us = *stamp;
    out.change.wall_ms = *wall;
    if (is_word(t[0], "BOOT")) {
        if (t.size() != 2 || !t[1].quoted) {
            return std::nullopt;
        }
        out.kind = JournalLine::Kind::Boot;
        out.boot_id = t[1].text;
        return out;
    }
    if (is_word(t[0], "LEFT")) {
        if (t.size() != 2 || !is_word(t[1], "RUNNING")) {
            return std::nullopt;
        }
        out.kind = JournalLine::Kind::LeftRunning;
        return out;
    }
    if (is_word(t[0], "ARRIVAL")) {
        if (t.size() != 2 || !is_word(t[1], "SPACE")) {
            return std::nullopt;
        }
        out.kind = JournalLine::Kind::Arrival;
        return out;
    }
    const auto value = change_of(t);
    if (!value) {
        return std::nullopt;
    }
    out.change.value = *value;
    return out;
}

}  // namespace talvorn::timer
