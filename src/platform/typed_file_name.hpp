// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace talvorn::platform {

// The one rule for every file name the operator types: the file save name on
// the set-up screen and the report's text file in the print dialog. Each names
// a file of its own in the current directory.

// Names the program itself uses in the current directory: a file of one of
// them would be overwritten or deleted by the program's own work.
inline constexpr std::string_view kReservedFileNames[] = {"TVCTL.DAT", "TEMPTV.TXT", "QEL145N.DAT",
                                                          "JUNK.TXT"};
// The report's text file unless the operator types another name.
inline constexpr std::string_view kDefaultReportFileName = "GEREPORT.TXT";

enum class TypedFileNameCheck {
    Ok,
    Blank,
    HasFolder,    // a "/", or a name of dots and blanks alone ("." and ".." are folders)
    Reserved,     // one of kReservedFileNames
    SameAsOther,  // the name of the other file (the results file's, the report's)
};

// `typed` as typed (trailing blanks are padding, a leading blank is part of
// the name); `other` the name of the other file the operator names, "" for
// none. Names compare ignoring case ("tvctl.dat" is "TVCTL.DAT"), as on a USB
// stick's file system.
TypedFileNameCheck check_typed_file_name(std::string_view typed, std::string_view other);

// The set-up screen's two message lines for a failed check; empty for Ok and
// Blank (a blank name is told nothing: the field simply opens again).
struct TypedFileNameMessage {
    std::string_view line1;
    std::string_view line2;
};
TypedFileNameMessage typed_file_name_message(TypedFileNameCheck check);

}  // namespace talvorn::platform
