// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/journal/journal_encoding.hpp"

#include "timer/journal/journal_text.hpp"
#include "timer/model/text_forms.hpp"

namespace talvorn::timer {

namespace {

// Starts every journal line. The parser cuts the wall-clock text off by its fixed length and
// expects exactly one space after it, so a change to this layout must be made in
// parse_journal_line() too.
std::string prefix(std::int64_t wall_ms, std::int64_t stamp_us) {
    return wall_clock_text(wall_ms) + " " + std::to_string(stamp_us) + " ";
}

std::string slot_words(int slot) {
    return "SLOT " + std::to_string(slot);
}

std::string bib_and_cell(int bib, int cell) {
    return bib_digits(bib) + " CELL " + std::to_string(cell);
}

// Any column other than the first three is written as SECONDS-UNITS; digit_column() in the parser
// turns the same four words back into columns.
const char* digit_name(int column) {
    switch (column) {
        case kClockMinutesTensColumn:
            return "MINUTES-TENS";
        case kClockMinutesUnitsColumn:
            return "MINUTES-UNITS";
        case kClockSecondsTensColumn:
            return "SECONDS-TENS";
        default:
            return "SECONDS-UNITS";
    }
}

// Stands in for a reading that was never filled in, so that the entry still has a reading token
// where the parser expects one.
ClockReading or_zero(const std::optional<ClockReading>& r) {
    return r.value_or(ClockReading{});
}

// Visitor for change_line(), with one overload for each kind of change. The words and their number
// are matched exactly by change_of() in the parser, so an entry changed here alone would be
// refused when read back.
struct Body {
    std::string operator()(const NewRace& c) const {
        const RaceSettings& s = c.settings;
        // The free texts are quoted so that each stays a single token; the parser counts ten
        // tokens in this entry and wants these four quoted.
        return "RACE NAME " + quoted_text(s.race_name) + " FILE " + quoted_text(s.file_save_name) +
               " BIBS " + quoted_text(s.starting_bib) + " " + quoted_text(s.ending_bib) +
               " LOCATION " + (s.file_location == FileLocation::Diskette ? "DISKETTE" : "CURRENT");
    }
    std::string operator()(const Restart&) const { return "RESTART"; }
    std::string operator()(const ClockStart& c) const {
        return "START AT " + reading_text(or_zero(c.from));
    }
    std::string operator()(const ClockStop& c) const {
        return "STOP AT " + reading_text(or_zero(c.at));
    }
    std::string operator()(const ClockDigit& c) const {
        return std::string("DIGIT ") + digit_name(c.column) +
               (c.button == ClickButton::Left ? " UP" : " DOWN") + " TO " +
               reading_text(or_zero(c.after));
    }
    std::string operator()(const RecordTime& c) const {
        // A missing outcome counts as recorded. Only a recorded time names a slot; a refused SPACE
        // gives the reading and the reason instead.
        const RecordTime::Outcome outcome = c.outcome.value_or(RecordTime::Outcome::Recorded);
        if (outcome == RecordTime::Outcome::Recorded) {
            return "TIME " + slot_words(c.slot) + " " + reading_text(or_zero(c.reading));
        }
        return "SPACE NOT RECORDED AT " + reading_text(or_zero(c.reading)) +
               (outcome == RecordTime::Outcome::ClockAtZero ? " CLOCK-AT-ZERO" : " TABLE-FULL");
    }
    std::string operator()(const AssignBib& c) const {
        return "BIB " + slot_words(c.slot) + " " + bib_and_cell(c.bib, c.cell);
    }
    std::string operator()(const AddUnknown& c) const {
        return "UNKNOWN " + slot_words(c.slot) + " COUNT " + std::to_string(c.count);
    }
    std::string operator()(const ReplaceBib& c) const {
        // The new bib comes first and the old one after WAS, as in "REPLACE SLOT 3 0012 CELL 5 WAS
        // 0021 CELL 7".
        return "REPLACE " + slot_words(c.slot) + " " + bib_and_cell(c.bib, c.cell) + " WAS " +
               bib_and_cell(c.old_bib, c.old_cell);
    }
    std::string operator()(const PickBib& c) const {
        return "PICK " + slot_words(c.slot) + " " + bib_digits(c.bib);
    }
    std::string operator()(const DeleteTime& c) const {
        return "DELETE-TIME " + slot_words(c.slot) + " " + reading_text(c.time);
    }
    std::string operator()(const DeleteBib& c) const {
        return "DELETE-BIB " + slot_words(c.slot) + " " + bib_and_cell(c.bib, c.cell);
    }
    std::string operator()(const Undo& c) const {
        return c.undone ? "UNDO " + correction_words(*c.undone) : std::string("UNDO");
    }
};

}  // namespace

std::string journal_header_line() {
    return std::string(kJournalHeader) + " " + std::to_string(kJournalFormatVersion);
}

// Uses the same forms as Body, since the parser reads both with correction_of(). In a Correction
// the plain bib and cell are the old ones and new_bib and new_cell the replacement, while in
// ReplaceBib the plain ones are new; hence the different order of fields in the Replace case.
std::string correction_words(const Correction& c) {
    switch (c.kind) {
        case Correction::Kind::DeleteTime:
            return "DELETE-TIME " + slot_words(c.slot) + " " + reading_text(c.time);
        case Correction::Kind::DeleteBib:
            return "DELETE-BIB " + slot_words(c.slot) + " " + bib_and_cell(c.bib, c.cell);
        case Correction::Kind::Replace:
            return "REPLACE " + slot_words(c.slot) + " " + bib_and_cell(c.new_bib, c.new_cell) +
                   " WAS " + bib_and_cell(c.bib, c.cell);
        case Correction::Kind::Unknown:
            return "UNKNOWN " + slot_words(c.slot) + " COUNT " + std::to_string(c.count);
    }
    return {};
}

std::string change_line(const RaceChange& change) {
    return prefix(change.wall_ms, change.stamp_us) + std::visit(Body{}, change.value);
}

std::string boot_line(std::int64_t wall_ms, std::int64_t stamp_us, std::string_view boot_id) {
    return prefix(wall_ms, stamp_us) + "BOOT " + quoted_text(boot_id);
}

// Carries no slot or reading, only the stamp, by which the journal reader later matches it with
// the SPACE entries the main loop wrote.
std::string arrival_line(std::int64_t wall_ms, std::int64_t stamp_us) {
    return prefix(wall_ms, stamp_us) + "ARRIVAL SPACE";
}

std::string left_running_line(std::int64_t wall_ms, std::int64_t stamp_us) {
    return prefix(wall_ms, stamp_us) + "LEFT RUNNING";
}

}  // namespace talvorn::timer
