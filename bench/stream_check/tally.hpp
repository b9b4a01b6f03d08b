// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "stream_check/bench_races.hpp"
#include "stream_check/judges.hpp"

namespace talvorn::bench {

// How right a race's results file is: how many of its lines hold a runner's
// own time and bib.
int right_pairs(const std::vector<std::string>& truth, const std::vector<std::string>& lines);
// The results file as recorded: the n-th time beside the n-th bib.
std::vector<std::string> recorded_lines(const timer::RaceStreams& streams);

// A finding names a slip when it stands within one place of it (and, when
// asked, is of its kind or of the kind that looks the same in the streams).
bool names(const Named& finding, const ExpectedSlip& slip, bool kind_too);

// The figures of one judge on one model's races.
struct Tally {
    int races = 0;
    int refused = 0;
    int restart_ended = 0;
    int restart_refused = 0;
    int sound = 0;
    int sound_flagged = 0;         // any finding
    int sound_sure_flagged = 0;    // a sure finding
    int sound_findings = 0;        // findings on the flagged ones
    double sound_right_after = 0;  // share of right pairs after --repair, summed
    int worse_repairs = 0;         // races where --repair leaves fewer right pairs
    int more_than_slips = 0;       // races the check says hold more findings than slips
    int single = 0;
    int single_sure_named = 0;  // the slip named sure, within one place, kind or look-alike
    int single_first_exact = 0;
    int single_first_within_one = 0;
    double single_right_after = 0;  // sums of shares, for the mean
    double single_right_before = 0;
    // The pairs still wrong after --repair, as shares of their races summed:
    // in races whose slip was named sure, and in the others.
    double single_lost_named = 0;
    double single_lost_unnamed = 0;
    // Of the others: those whose slip a finding names but not sure (the
    // repair leaves it), and those no finding names.
    double single_lost_uncertain = 0;
    double single_lost_unfound = 0;
    std::map<std::string, double> single_lost_by_label;  // all pairs still wrong
    int multi = 0;
    int multi_all_named = 0;
    int multi_slips = 0;
    int multi_slips_named = 0;
    // Sure findings in races with slips, and those two or more places from
    // every slip of their race: a repair there pairs every place between
    // wrong.
    int slipped_sure = 0;
    int slipped_sure_far = 0;
    std::map<std::string, std::pair<int, int>> single_by_label;  // named sure, of
    std::vector<double> ms_400;                                  // races of 390 finishers or more

    void add(const BenchRace& race, const Verdict& verdict);
    // "name value" lines, each name starting with `prefix`.
    void print(std::FILE* out, const std::string& prefix) const;
};

double median_of(std::vector<double> values);

}  // namespace talvorn::bench
