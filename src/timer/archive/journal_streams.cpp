// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/journal_streams.hpp"

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "timer/journal/journal_parsing.hpp"

namespace talvorn::timer {
namespace {

// What a correction took out or overwrote, kept until it is undone.
struct Saved {
    // A deleted time fills only `time`, and a deleted or replaced bib fills only `bib`. An added
    // run of unknown runners fills neither, as undoing it needs nothing put back.
    StreamTime time;
    StreamBib bib;
};

class StreamFollower {
  public:
    void apply(const RaceChange& change) {
        // A Restart ends the race: what follows it belongs to no race until
        // the next set-up's OK.
        if (restarted_ && !std::holds_alternative<NewRace>(change.value)) {
            return;
        }
        std::visit([&](const auto& value) { on(value, change.stamp_us); }, change.value);
        if (is_hand_action(change.value)) {
            last_action_us_ = change.stamp_us;
        }
    }
    RaceStreams& streams() { return streams_; }
    bool restarted() const { return restarted_; }

  private:
    // What the mouse hand does: the keyboard's SPACE never keeps it busy.
    static bool is_hand_action(const ChangeValue& value) {
        return std::holds_alternative<AssignBib>(value) ||
               std::holds_alternative<AddUnknown>(value) ||
               std::holds_alternative<ReplaceBib>(value) ||
               std::holds_alternative<PickBib>(value) ||
               std::holds_alternative<DeleteTime>(value) ||
               std::holds_alternative<DeleteBib>(value) ||
               std::holds_alternative<ClockDigit>(value);
    }
    void on(const NewRace&, std::int64_t) {
        streams_ = RaceStreams{};
        saved_.clear();
        restarted_ = false;
        last_action_us_ = 0;
    }
    void on(const Restart&, std::int64_t) { restarted_ = true; }
    void on(const RecordTime& c, std::int64_t stamp) {
        if (c.outcome == RecordTime::Outcome::Recorded && c.reading && fits(c.slot, times())) {
            times().insert(times().begin() + (c.slot - 1), StreamTime{*c.reading, stamp});
        }
    }
    void on(const AssignBib& c, std::int64_t stamp) {
        if (c.bib != 0 && fits(c.slot, bibs())) {
            bibs().insert(bibs().begin() + (c.slot - 1),
                          StreamBib{c.bib, c.cell, stamp, last_action_us_});
        }
    }
    void on(const AddUnknown& c, std::int64_t stamp) {
        if (c.count > 0 && fits(c.slot, bibs())) {
            bibs().insert(bibs().begin() + (c.slot - 1), static_cast<std::size_t>(c.count),
                          StreamBib{kUnknownRunnerBib, 0, stamp, last_action_us_});
            saved_.push_back({});
        }
    }
    void on(const ReplaceBib& c, std::int64_t) {
        if (c.bib != 0 && held(c.slot, bibs())) {
            StreamBib& b = bibs()[static_cast<std::size_t>(c.slot - 1)];
            saved_.push_back({{}, b});
            b.bib = c.bib;
            b.cell = c.cell;
        }
    }
    void on(const DeleteTime& c, std::int64_t) {
        if (held(c.slot, times())) {
            saved_.push_back({times()[static_cast<std::size_t>(c.slot - 1)], {}});
            times().erase(times().begin() + (c.slot - 1));
        }
    }
    void on(const DeleteBib& c, std::int64_t) {
        if (held(c.slot, bibs())) {
            saved_.push_back({{}, bibs()[static_cast<std::size_t>(c.slot - 1)]});
            bibs().erase(bibs().begin() + (c.slot - 1));
        }
    }
    void on(const Undo& c, std::int64_t) {
        if (!c.undone || saved_.empty()) {
            return;
        }
        const Correction& undone = *c.undone;
        const Saved saved = saved_.back();
        saved_.pop_back();
        switch (undone.kind) {
            case Correction::Kind::DeleteTime:
                if (fits(undone.slot, times())) {
                    times().insert(times().begin() + (undone.slot - 1), saved.time);
                }
                break;
            case Correction::Kind::DeleteBib:
                if (fits(undone.slot, bibs())) {
                    bibs().insert(bibs().begin() + (undone.slot - 1), saved.bib);
                }
                break;
            case Correction::Kind::Replace:
                if (held(undone.slot, bibs())) {
                    bibs()[static_cast<std::size_t>(undone.slot - 1)] = saved.bib;
                }
                break;
            case Correction::Kind::Unknown:
                if (undone.count > 0 && undone.slot - 1 + undone.count <= size(bibs())) {
                    bibs().erase(bibs().begin() + (undone.slot - 1),
                                 bibs().begin() + (undone.slot - 1 + undone.count));
                }
                break;
        }
    }
    // The clock, the settings and picking a bib move no entry.
    template <typename Other>
    void on(const Other&, std::int64_t) {}

    template <typename Entries>
    static int size(const Entries& entries) {
        return static_cast<int>(entries.size());
    }
    template <typename Entries>
    static bool fits(int slot, const Entries& entries) {
        // An insertion may also go just past the last entry, so an empty list accepts slot 1.
        // `held` is for entries that must already exist, and refuses every slot of an empty list.
        return slot >= 1 && slot <= size(entries) + 1;
    }
    template <typename Entries>
    static bool held(int slot, const Entries& entries) {
        return slot >= 1 && slot <= size(entries);
    }
    std::vector<StreamTime>& times() { return streams_.times; }
    std::vector<StreamBib>& bibs() { return streams_.bibs; }

    RaceStreams streams_;
    std::vector<Saved> saved_;
    bool restarted_ = false;
    std::int64_t last_action_us_ = 0;
};

// A Restart sets the next slots back to 1 and leaves the records where they
// are: then the records themselves say how far each stream ran.
bool matches_table(const RaceStreams& streams, const FinishTable& table, bool restarted) {
    const auto times = static_cast<int>(streams.times.size());
    const auto bibs = static_cast<int>(streams.bibs.size());
    if (restarted) {
        for (std::size_t k = 0; k < table.slots.size(); ++k) {
            const auto slot = static_cast<int>(k);
            if ((slot >= times && table.slots[k].has_time()) ||
                (slot >= bibs && table.slots[k].has_bib())) {
                return false;
            }
        }
        if (times > static_cast<int>(table.slots.size()) ||
            bibs > static_cast<int>(table.slots.size())) {
            return false;
        }
    } else if (times != table.next_time_slot - 1 || bibs != table.next_bib_slot - 1) {
        return false;
    }
    for (std::size_t k = 0; k < streams.times.size(); ++k) {
        const FinishSlot& slot = table.slots[k];
        if (streams.times[k].time != ClockReading{slot.minutes, slot.seconds_tenths}) {
            return false;
        }
    }
    for (std::size_t k = 0; k < streams.bibs.size(); ++k) {
        if (streams.bibs[k].bib != table.slots[k].bib) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<RaceStreams> streams_of_race(const ReplayedRace& race) {
    StreamFollower follower;
    for (const std::string& text : race.lines) {
        const std::optional<JournalLine> line = parse_journal_line(text);
        if (line && line->kind == JournalLine::Kind::Change) {
            follower.apply(line->change);
        }
    }
    RaceStreams streams = std::move(follower.streams());
    if (!matches_table(streams, race.table, follower.restarted())) {
        return std::nullopt;
    }
    for (const GridCell& cell : race.table.grid) {
        streams.bibs_on_grid += cell.bib != 0 ? 1 : 0;
    }
    return streams;
}

}  // namespace talvorn::timer
