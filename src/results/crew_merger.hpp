// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The merge's working parts, shared by crew_merge.cpp (the streams and the
// check) and merge_conflicts.cpp (what is told): not for other callers.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "results/crew_merge.hpp"
#include "results/merge_check_edits.hpp"
#include "results/merge_inputs.hpp"
#include "results/merge_times.hpp"
#include "timer/archive/stream_check.hpp"

namespace talvorn::results {

// The n-th time with the n-th bib, as recorded.
std::vector<timer::AlignedStep> recorded_steps(const timer::RaceStreams& streams);

// A bib as the conflicts write it: four digits.
std::string bib_words(int bib);

struct SourcedBib {
    timer::StreamBib bib;  // its stamp on the primary's clock
    const Station* station = nullptr;
};

// A finding of the check a standing line-up did not apply, kept to be told
// once the places are known.
struct UntoldFinding {
    timer::SlipKind kind = timer::SlipKind::MissingBib;
    int merged_time = -1;  // the time at its step, -1 none
    int bib = -1;          // the bib at its step, -1 none
    int place = 0;         // as the check read it
    std::vector<int> other_places;
    std::string recorded;  // "time 18:22.0; bib 0081"
};

class Merger {
  public:
    Merger(const Station& primary, const Station* backup, std::vector<const Station*> bib_sources,
           const MergeKnowledge* known)
        : primary_(primary), backup_(backup), bib_sources_(std::move(bib_sources)), known_(known) {}

    MergedRace run();

  private:
    std::int64_t offset_onto_primary(const Station& s) const;
    // The merged times the check is to read: those included_ keeps.
    void fill_time_stream();
    void check_race();
    // Chute recorders enter the runners in the order they leave the chute,
    // which is the finish order: when they entered as many bibs as the
    // timers have presses, counting only the doubtful presses the count
    // asks for, and no bib twice, each bib is its place's. The chute's lag
    // climbs and drains in a pack by far more than one operator's hand, and
    // the check would read that as slips.
    bool pair_by_place_when_counts_agree();
    // With chute recorders alone for the bibs and a bib for every runner:
    // the bibs lined up with the merged times by the chute's queue
    // (merge_chute_lineup.hpp), each doubtful press taken in or left out as
    // the line-up finds likelier.
    bool chute_only() const;
    void line_up_every_bib_with_chute(ChuteGaps gaps);
    // The count may agree by chance (a runner both timers missed, and a
    // double kept): the stream check, which knows nothing of doubles, must
    // find nothing sure in the line-up the chute's queue chose. What it is
    // unsure of is kept in untold_, to be told.
    enum class LineupCheck { Stands, Overruled, CountByChance };
    LineupCheck check_the_chute_lineup();
    UntoldFinding untold_finding(const timer::Finding& f, const timer::StreamCheck& check) const;
    void tell_untold_findings();
    int place_of_untold(const UntoldFinding& u) const;
    // A runner both timers missed (a bib the check finds without a time) and
    // a double press the count kept for it (a time the check finds without a
    // bib, beside a doubtful press the line-up took in): each alone may be
    // the chute's lag wandering, the two together are the count agreeing by
    // chance. `check` reads the line-up's stream.
    bool count_agrees_by_chance(const timer::StreamCheck& check) const;
    // For a time the check leaves without a chute's bib: the places the bib
    // might as well have been let by at (first, last).
    std::pair<int, int> places_in_doubt(int step) const;
    // `what`: what each place in doubt may have of its neighbour's.
    std::string doubt_words(int step, const std::string& what) const;
    void tell_bibs_let_by();
    const MergedTime& stream_time(int index) const;
    // A bib without a time: the doubtful press left outside nearest it, within
    // the check's reach of twelve places, was a runner's after all (the
    // chute's lag wanders too much to say the very place).
    bool take_in_doubtful_presses_near_missing_times();
    void build_bib_stream();
    // A time the check leaves without a bib is an extra time or a missing bib;
    // two hands do not both press twice for one runner, so a time both timers
    // have stays, without a bib.
    // When a doubtful press (one timer's, a double press's gap away) is the
    // step beside it, that press is the extra one: the two trade places.
    // Likewise a bib the check would drop as an extra bib stays, without a
    // time, when it was entered only once: dropping it would lose the runner.
    void keep_what_the_crew_confirms();
    // Which merged place each step, time and bib of the check's line-up became.
    void map_places();
    int place_of_merged(int merged) const;
    bool merged_dropped(int merged) const;
    // The place of the first kept press at or after a stamp, for a press left out.
    int place_at_stamp(std::int64_t stamp) const;
    std::string pair_names() const;
    void tell_presses();
    std::string kept_because() const;
    std::string double_why(const PressNote& n, bool kept, const std::string& pressed,
                           const std::string& other) const;
    std::string bib_station(int bib_index) const;
    void tell_findings();
    void tell_duplicate_bibs();
    void add(Conflict conflict);

    const Station& primary_;
    const Station* backup_;
    std::vector<const Station*> bib_sources_;
    const MergeKnowledge* known_;
    TimeMerge times_;
    std::vector<SourcedBib> bibs_;
    timer::RaceStreams streams_;
    CheckEdits edits_;                // the check's, as the merge amends them
    std::vector<int> place_of_time_;  // per merged time: its place, negative when left out
    std::vector<bool> included_;      // per merged time: in the stream the check reads
    std::vector<int> merged_of_stream_;
    std::vector<int> place_of_step_;
    bool chute_lineup_ = false;          // the chute's line-up paired the bibs
    std::vector<UntoldFinding> untold_;  // the check's doubts a standing line-up left as they are
    bool cascade_ = false;               // the check found more than slips: paired as recorded
    MergedRace race_;
};

}  // namespace talvorn::results
