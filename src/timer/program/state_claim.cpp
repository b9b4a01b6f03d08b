// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/program/state_claim.hpp"

#include "platform/failure_log.hpp"
#include "popups/err001.hpp"

namespace talvorn::timer {

namespace {

constexpr std::size_t kMessageLineLength = 50;

}  // namespace

std::string cannot_lock_line(std::string_view lock_path) {
    const std::size_t room = kMessageLineLength - kCannotLockPrefix.size();
    if (lock_path.size() <= room) {
        return std::string(kCannotLockPrefix) + std::string(lock_path);
    }
    return std::string(kCannotLockPrefix) + "..." +
           std::string(lock_path.substr(lock_path.size() - (room - 3)));
}

bool claim_state_folder(screen::ScreenServices& screen, platform::JournalStore& store,
                        const platform::Clock& clock) {
    using platform::JournalStatus;
    const JournalStatus locked = store.lock_state();
    if (locked == JournalStatus::AlreadyRunning) {
        popups::show_message(screen, kAlreadyRunningLine1, kAlreadyRunningLine2);
        return false;
    }
    // Where no file at all can be made in the directory no journal can be
    // written either, so there is nothing a second copy could take: the race
    // goes on, and the journal's warning tells the operator. But a lock name
    // that holds something else, and stays so, would leave a journal unguarded.
    if (locked == JournalStatus::NotAFile) {
        const std::string lock = store.lock_path().value_or("talvorn.lock").string();
        platform::append_failure(*store.directory() / platform::kFailureLogName,
                                 clock.wall_clock_ms(),
                                 {"lock", lock, "no regular file, and it cannot be moved aside"});
        popups::show_message(screen, cannot_lock_line(lock), kCannotLockLine2);
        return false;
    }
    if (store.set_aside_unusual(clock.wall_clock_ms())) {
        popups::show_message(screen, kSetAsideLine1, kSetAsideLine2);
    }
    if (store.open_to_others()) {
        platform::append_failure(*store.directory() / platform::kFailureLogName,
                                 clock.wall_clock_ms(),
                                 {"state folder", store.directory()->string(),
                                  "group or others may write it: chmod 700 it"});
        popups::show_message(screen, kOpenFolderLine1, kOpenFolderLine2);
    }
    return true;
}

}  // namespace talvorn::timer
