// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/journal_store.hpp"
#include "screen/screen_services.hpp"

namespace talvorn::timer {

inline constexpr std::string_view kAlreadyRunningLine1 = "TALVORN IS ALREADY RUNNING";
inline constexpr std::string_view kAlreadyRunningLine2 = "CLOSE THE OTHER WINDOW FIRST";
inline constexpr std::string_view kSetAsideLine1 = "THE RACE JOURNAL WAS NOT A FILE";
inline constexpr std::string_view kSetAsideLine2 = "IT IS MOVED ASIDE TO THE ARCHIVE";
// "CANNOT LOCK " and the lock file's path (its end, when it is long).
inline constexpr std::string_view kCannotLockPrefix = "CANNOT LOCK ";
inline constexpr std::string_view kCannotLockLine2 = "REMOVE IT, OR LET THIS USER WRITE ITS FOLDER";
inline constexpr std::string_view kOpenFolderLine1 = "OTHERS CAN WRITE THE STATE FOLDER";
inline constexpr std::string_view kOpenFolderLine2 = "CHMOD 700 IT: ITS PATH IS IN TALVORN.LOG";

// The first line of the lock message: the path cut at the front to fit the
// message line's 50 characters.
std::string cannot_lock_line(std::string_view lock_path);

// One state directory, one program: takes the lock, or tells the operator why
// not and returns false (the program then ends, touching no journal): another
// copy holds it, or the lock's name holds no file and it cannot be moved
// aside. Where no state directory can be had, or nothing can be made in it,
// no journal can be written either and nothing needs guarding: true. Then
// moves aside a journal name that holds no file, and warns once when others
// may write the directory.
bool claim_state_folder(screen::ScreenServices& screen, platform::JournalStore& store,
                        const platform::Clock& clock);

}  // namespace talvorn::timer
