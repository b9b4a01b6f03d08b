#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/journal_store.hpp"
#include "timer/finish_table.hpp"
#include "timer/race_clock.hpp"
#include "timer/race_settings.hpp"

namespace talvorn::timer {

// The race journal: every change to the race, one readable line each, written
// and synced before the change is taken as done, so a crash loses nothing that
// the operator saw. A journal is text:
//
// clang-format off
//   TALVORN RACE JOURNAL 1
//   2026-12-18T14:02:11.250 SETTINGS RACE "XC Race        " FILE "TALVORN.TXT    " BIBS "0001" "0333" LOCATION CURRENT
//   2026-12-18T14:02:15.000 CLOCK START 00:00.0 1797602535000
// clang-format on
//   2026-12-18T14:14:19.512 TIME 12:04.5
//   2026-12-18T14:14:21.100 BIB 0042 AT 5 9 PAGE 1
//
// The first line names the format and its version; a file without it is not
// a journal. Each entry starts with the local wall-clock time it was made.
// Entries:
//   SETTINGS RACE "name" FILE "name" BIBS "start" "end" LOCATION CURRENT|DISKETTE
//       the set-up screen's OK: a new race (strings quoted, with \" \\ and \xHH
//       for anything outside printable ASCII, so every byte round-trips)
//   CLOCK START <reading at the start> <wall-clock ms of the start>
//   CLOCK STOP <reading shown> <wall-clock ms>
//   CLOCK DIGIT <column> LEFT|OTHER <reading after> <wall-clock ms>
//   TIME <reading>                                   record a finish time
//   BIB <bib|----> AT <line> <column> PAGE <page>    a click on the grid
//   UNKNOWN <count>                                  "Unk1" to "Unk5"
//   PICK <line>, DELETE-TIME <line>, DELETE-BIB <line>   clicks on the results panel
//   PAGE <page>                                      the grid page shown
// Readings are "MM:SS.T". Clock entries carry the reading that resulted: a
// running clock's shown reading depends on when the loop last advanced it,
// which no replay could know. The bib of a BIB entry is for the reader only
// (the bib the click assigned); the click itself is what is replayed.

inline constexpr std::string_view kJournalHeader = "TALVORN RACE JOURNAL";
inline constexpr int kJournalFormatVersion = 1;

// The texts of the recovery question and of the write warning.
inline constexpr std::string_view kRecoverQuestion = "RECOVER UNSAVED RACE?";
inline constexpr std::string_view kJournalWarningLine1 = "RACE JOURNAL NOT WRITTEN";
inline constexpr std::string_view kJournalWarningLine2 = "SAVE THE RESULTS OFTEN";

// The race clock as the journal left it.
struct JournalClock {
    bool running = false;
    ClockReading reading{};          // the reading shown (at the last entry)
    std::int64_t base_tenths = 0;    // while running: the reading at the last start
    std::int64_t start_wall_ms = 0;  // while running: the wall clock at the last start

    bool operator==(const JournalClock&) const = default;
};

// A race rebuilt from its journal.
struct ReplayedRace {
    RaceSettings settings;
    FinishTable table;
    JournalClock clock;
    std::string start_stamp;   // local time of the race's SETTINGS entry, as written
    std::string start_time;    // its "14:02"
    std::string journal_text;  // the header and every entry replayed, as they were written
    int entries = 0;           // entries replayed, SETTINGS included
    int lines_ignored = 0;     // a torn last line, or everything from an unreadable line on
};

// Replays a journal's text through the finish table operations. None when
// the text is empty, is not a journal of this format, or holds no SETTINGS
// entry before anything else: there is then nothing to ask about.
std::optional<ReplayedRace> replay_journal(std::string_view text);

// Message line 2 of the recovery question: "123 TIMES 120 BIBS FROM 14:02"
// (times and bibs recorded; "1 TIME", "1 BIB" for one).
std::string recovery_summary(const ReplayedRace& race);

// Puts a replayed race into the program's state. A running clock goes on from
// its start, measured by the wall clock across the gap; a stopped one shows
// the reading it had.
void recover(const ReplayedRace& race, RaceSettings& settings, FinishTable& table,
             RaceClock& race_clock, const platform::Clock& clock);

// Writes the journal of the race in progress. The timing screen calls a
// record_... method after each operation, with what the operation was given;
// each returns whether the journal is now up to date on disk.
//
// A line that cannot be written is kept and written, with everything after
// it, at the next change: the journal on disk is always a whole prefix of the
// race, never one with a gap. take_warning() is true once for each spell of
// failures (the first failure after the journal was last up to date), so the
// operator is told once and not at every click. Outside a race (before
// begin_race or resume_race, after end_race) the record_... methods write
// nothing and return true.
class RaceJournal {
  public:
    RaceJournal(platform::JournalStore& store, const platform::Clock& clock);

    // The set-up screen's OK: ends a race still open, then starts a new
    // journal with the settings (archiving any unfinished one left behind).
    bool begin_race(const RaceSettings& settings);
    // After "Y" to the recovery question: goes on with a replayed race. The
    // old journal is archived whole and a new one holds the entries that
    // were replayed, so a torn or unreadable tail stays only in the archive.
    bool resume_race(const ReplayedRace& race);
    // The race ended normally (after the exit flow, after Restart's question):
    // writes what is still waiting, then closes and archives the journal.
    bool end_race();
    // After "N" to the recovery question: archives the unfinished journal.
    bool archive_unfinished();

    bool record_clock_start(const RaceClock& race_clock);
    bool record_clock_stop(const RaceClock& race_clock);
    // Only a click that changed a digit is written (adjust_digit returned true).
    bool record_clock_digit(int column, ClickButton button, const RaceClock& race_clock);
    bool record_time(ClockReading reading);
    // A click on the grid, with the table after assign_bib.
    bool record_bib(int line, int column, const FinishTable& after);
    bool record_unknown_runners(int count);
    bool record_pick(int line);
    bool record_delete_time(int line);
    bool record_delete_bib(int line);
    // The page shown after page up, page down or any show_grid_page.
    bool record_page(int page);

    // True once after the first failed write since the journal was last up to date.
    bool take_warning();
    // Nothing is waiting to be written.
    bool up_to_date() const { return pending_.empty(); }
    bool in_race() const { return in_race_; }

  private:
    bool write(std::string_view body, std::int64_t wall_clock_ms);
    bool write(std::string_view body) { return write(body, clock_.wall_clock_ms()); }
    bool flush();

    platform::JournalStore& store_;
    const platform::Clock& clock_;
    bool in_race_ = false;
    std::string pending_;  // lines not yet on disk; the whole journal while none is open
    bool failing_ = false;
    bool warning_due_ = false;
};

}  // namespace talvorn::timer
