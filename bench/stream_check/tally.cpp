// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream_check/tally.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "timer/files/results_file.hpp"

namespace talvorn::bench {
namespace {

using timer::SlipKind;

// A lone bib reads as a missing time or a second click, a lone time as a
// missing bib or a second SPACE.
SlipKind look_alike(SlipKind kind) {
    switch (kind) {
        case SlipKind::MissingTime:
            return SlipKind::ExtraBib;
        case SlipKind::ExtraBib:
            return SlipKind::MissingTime;
        case SlipKind::MissingBib:
            return SlipKind::ExtraTime;
        case SlipKind::ExtraTime:
            return SlipKind::MissingBib;
    }
    return kind;
}

double percent(double part, double whole) {
    return whole > 0 ? 100.0 * part / whole : 0;
}

}  // namespace

int right_pairs(const std::vector<std::string>& truth, const std::vector<std::string>& lines) {
    std::vector<std::string> left = truth;
    std::vector<std::string> got = lines;
    std::sort(left.begin(), left.end());
    std::sort(got.begin(), got.end());
    std::vector<std::string> both;
    std::set_intersection(left.begin(), left.end(), got.begin(), got.end(),
                          std::back_inserter(both));
    return static_cast<int>(both.size());
}

std::vector<std::string> recorded_lines(const timer::RaceStreams& streams) {
    std::vector<timer::FinishSlot> slots(std::max(streams.times.size(), streams.bibs.size()));
    for (std::size_t k = 0; k < streams.times.size(); ++k) {
        slots[k].minutes = static_cast<std::uint8_t>(streams.times[k].time.minutes);
        slots[k].seconds_tenths = static_cast<std::uint16_t>(streams.times[k].time.seconds_tenths);
    }
    for (std::size_t k = 0; k < streams.bibs.size(); ++k) {
        slots[k].bib = static_cast<std::uint16_t>(streams.bibs[k].bib);
    }
    std::vector<std::string> lines;
    for (const timer::FinishSlot& slot : slots) {
        lines.push_back(timer::results_line(slot));
    }
    return lines;
}

bool names(const Named& finding, const ExpectedSlip& slip, bool kind_too) {
    return std::abs(finding.place - slip.place) <= 1 &&
           (!kind_too || finding.kind == slip.kind || finding.kind == look_alike(slip.kind));
}

double median_of(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Tally::add(const BenchRace& race, const Verdict& v) {
    ++races;
    refused += v.refused ? 1 : 0;
    more_than_slips += v.more_than_slips ? 1 : 0;
    restart_ended += race.ended_with_restart ? 1 : 0;
    restart_refused += race.ended_with_restart && v.refused ? 1 : 0;
    if (!v.refused && race.finishers >= 390) {
        ms_400.push_back(v.ms);
    }
    const bool any_sure =
        std::any_of(v.findings.begin(), v.findings.end(), [](const Named& f) { return f.sure; });
    if (race.slips.empty()) {
        ++sound;
        sound_flagged += v.findings.empty() ? 0 : 1;
        sound_sure_flagged += any_sure ? 1 : 0;
        sound_findings += static_cast<int>(v.findings.size());
    }
    // A refused race is left as it was recorded.
    const auto before = recorded_lines(race.recorded);
    const int right_before = right_pairs(race.true_lines, before);
    const int right_after = v.refused ? right_before : right_pairs(race.true_lines, v.repaired);
    worse_repairs += right_after < right_before ? 1 : 0;
    const auto whole = static_cast<double>(std::max<std::size_t>(1, race.true_lines.size()));
    if (race.slips.empty()) {
        sound_right_after += right_after / whole;
    }
    for (const Named& f : v.findings) {
        if (!f.sure || race.slips.empty()) {
            continue;
        }
        ++slipped_sure;
        slipped_sure_far += std::none_of(race.slips.begin(), race.slips.end(),
                                         [&](const ExpectedSlip& slip) {
                                             return std::abs(f.place - slip.place) <= 1;
                                         })
                                ? 1
                                : 0;
    }
    if (race.slips.size() == 1) {
        const ExpectedSlip& slip = race.slips[0];
        ++single;
        const bool named_sure =
            std::any_of(v.findings.begin(), v.findings.end(),
                        [&](const Named& f) { return f.sure && names(f, slip, true); });
        single_sure_named += named_sure ? 1 : 0;
        auto& by_label = single_by_label[slip.label];
        by_label.first += named_sure ? 1 : 0;
        ++by_label.second;
        if (!v.findings.empty()) {
            const Named& first = v.findings.front();
            single_first_exact += first.place == slip.place && first.kind == slip.kind ? 1 : 0;
            single_first_within_one += names(first, slip, false) ? 1 : 0;
        }
        single_right_after += right_after / whole;
        single_right_before += right_before / whole;
        const double lost = 1 - right_after / whole;
        (named_sure ? single_lost_named : single_lost_unnamed) += lost;
        if (!named_sure) {
            const bool named = std::any_of(v.findings.begin(), v.findings.end(),
                                           [&](const Named& f) { return names(f, slip, true); });
            (named ? single_lost_uncertain : single_lost_unfound) += lost;
        }
        single_lost_by_label[slip.label] += lost;
    } else if (race.slips.size() >= 2) {
        ++multi;
        bool all = true;
        for (const ExpectedSlip& slip : race.slips) {
            const bool named = std::any_of(v.findings.begin(), v.findings.end(),
                                           [&](const Named& f) { return names(f, slip, false); });
            ++multi_slips;
            multi_slips_named += named ? 1 : 0;
            all = all && named;
        }
        multi_all_named += all ? 1 : 0;
    }
}

void Tally::print(std::FILE* out, const std::string& p) const {
    const auto line = [&](const char* name, double value) {
        std::fprintf(out, "%s%s %.3f\n", p.c_str(), name, value);
    };
    line("races", races);
    line("refused", refused);
    line("restart_ended", restart_ended);
    line("restart_refused", restart_refused);
    line("sound", sound);
    line("sound_sure_flagged_percent", percent(sound_sure_flagged, sound));
    line("sound_flagged_percent", percent(sound_flagged, sound));
    line("sound_findings_each",
         sound_flagged > 0 ? static_cast<double>(sound_findings) / sound_flagged : 0);
    line("sound_right_after_percent", percent(sound_right_after, sound));
    line("worse_repairs", worse_repairs);
    line("more_than_slips", more_than_slips);
    line("single", single);
    line("single_sure_named_percent", percent(single_sure_named, single));
    line("single_first_exact_percent", percent(single_first_exact, single));
    line("single_first_within_one_percent", percent(single_first_within_one, single));
    line("single_right_after_percent", percent(single_right_after, single));
    line("single_right_before_percent", percent(single_right_before, single));
    line("single_lost_where_named_percent", percent(single_lost_named, single));
    line("single_lost_where_not_named_percent", percent(single_lost_unnamed, single));
    line("single_lost_where_uncertain_percent", percent(single_lost_uncertain, single));
    line("single_lost_where_unfound_percent", percent(single_lost_unfound, single));
    line("multi", multi);
    line("multi_all_named_percent", percent(multi_all_named, multi));
    line("multi_slips_named_percent", percent(multi_slips_named, multi_slips));
    line("sure_findings", slipped_sure);
    line("sure_findings_two_or_more_off", slipped_sure_far);
    for (const auto& [label, counts] : single_by_label) {
        std::string name = label;  // one word, as every figure's name is
        std::replace(name.begin(), name.end(), ' ', '-');
        line(("single_sure_named_" + name + "_percent").c_str(),
             percent(counts.first, counts.second));
    }
    for (const auto& [label, lost] : single_lost_by_label) {
        std::string name = label;
        std::replace(name.begin(), name.end(), ' ', '-');
        line(("single_lost_" + name + "_percent").c_str(), percent(lost, single));
    }
    line("races_400", static_cast<double>(ms_400.size()));
    line("ms_400_median", median_of(ms_400));
    line("ms_400_max", ms_400.empty() ? 0 : *std::max_element(ms_400.begin(), ms_400.end()));
}

}  // namespace talvorn::bench
