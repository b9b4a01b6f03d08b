// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "screen/key_record.hpp"
#include "timer/model/race_settings.hpp"

namespace talvorn::timer {

inline constexpr std::size_t kNameLength = 15;       // stored race name and file save name
inline constexpr std::size_t kNameFieldLength = 20;  // the fields that show them
inline constexpr std::size_t kBibLength = 4;
inline constexpr int kMaximumBibSpan = 999;  // ending bib at most this far above the starting bib

// Whether an entry status lets the operator leave a set-up field: Enter, a
// field that filled up, and the editing keys 0, 4, 6, 8, 10, 11, 12 and 27.
// Every other status (function keys such as Escape, editing keys 3, 5, 7 and
// 9) keeps the operator in the field.
bool is_field_done(screen::KeyRecord status);

// A stored name as its field shows it: the 15 characters and 5 blanks.
std::string name_field_value(std::string_view stored);
// What a name field stores: its first 15 characters, blank padded. Anything
// but a printable character (code page 437 letters included) becomes a
// blank, so nothing else reaches the report.
std::string stored_name(std::string_view field);
// The same for the file save name, which names a file: printable ASCII only.
std::string stored_file_name(std::string_view field);
// A name that is all blanks cannot be left.
bool name_is_blank(std::string_view stored);

// A bib field as it is stored: 4 digits. The field editor leaves blanks where
// digits were deleted; the digits are kept in order, right-aligned and zero
// filled, so "12  " becomes "0012" and an empty field "0000".
std::string normalise_bib(std::string_view field);
// The number a stored bib stands for.
int bib_number(std::string_view bib);

enum class FileNameCheck { Ok, Blank, HasFolder, Reserved, SameAsReport };

// The file save name (stored form) obeys the rule of every typed file name
// (platform/typed_file_name.hpp): not blank, a file in the current directory
// (no "/", not "." or ".."), none of the reserved names, in any case; and not
// the report's text file, "GEREPORT.TXT", which a print would write over it.
FileNameCheck check_file_save_name(std::string_view stored);

// The two message lines told to the operator for a failed check (a blank
// name is told nothing: the field is simply opened again).
struct SettingsMessage {
    std::string_view line1;
    std::string_view line2;
};
SettingsMessage file_name_message(FileNameCheck check);

enum class RangeCheck { Ok, EndNotAboveStart, RangeTooHigh };

// The bib range must be ascending and span at most 999 (exactly 999 is fine).
RangeCheck check_bib_range(int starting_bib, int ending_bib);
RangeCheck check_bib_range(const RaceSettings& settings);

// The two message lines told to the operator for a failed check.
struct RangeMessage {
    std::string_view line1;
    std::string_view line2;
};
RangeMessage range_message(RangeCheck check);

// What the set-up screen would refuse in a whole settings record, first
// failure first: for settings that did not come through the screen (a race
// replayed from its journal). A journal kept from before the rule grew still
// recovers: a file save name of dots alone or the report's is let through
// here, and the set-up screen's OK refuses it for the next race.
enum class SettingsCheck {
    Ok,
    RaceNameNotStored,  // not 15 characters the race name field could have stored
    RaceNameBlank,
    FileNameNotStored,
    FileNameBlank,
    FileNameHasFolder,
    FileNameReserved,
    BibNotStored,  // a bib that is not 4 digits
    EndNotAboveStart,
    RangeTooHigh,
};
SettingsCheck check_race_settings(const RaceSettings& settings);

}  // namespace talvorn::timer
