// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream_check/report.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace talvorn::bench {
namespace {

std::string fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

double share(int part, int whole) {
    return whole > 0 ? 100.0 * part / whole : 0;
}

struct Row {
    std::string figure;
    std::string target;
    std::function<std::string(const Tally&, const DoubleSpaceFigures&)> shown;
    // PASS or MISS for the program's check (the oracle beside it where the target names it).
    std::function<bool(const Tally& check, const Tally& oracle, const DoubleSpaceFigures&)> met;
};

}  // namespace

void print_table(std::FILE* out, const ModelFigures& f) {
    const Tally& check = f.tallies.at(Judge::Check);
    const Tally& oracle = f.tallies.at(Judge::Oracle);
    const bool cross = f.model == Model::CrossCountry;
    std::fprintf(out,
                 "\nStream check, %s model: %d races (%d sound, %d of one slip, %d of 2-3), "
                 "%d ended with Restart",
                 model_name(f.model), check.races, check.sound, check.single, check.multi,
                 check.restart_ended);
    if (cross) {
        std::vector<double> lags = f.baseline_lags_s;
        std::sort(lags.begin(), lags.end());
        const auto at = [&](double share) {
            return lags.empty() ? 0.0
                                : lags[static_cast<std::size_t>(
                                      share * static_cast<double>(lags.size() - 1))];
        };
        std::fprintf(out,
                     "; %.1f %% of gaps a second or less; the lag's baseline %.1f s, %.1f s and "
                     "%.1f s at its 10th, 50th and 90th percentile",
                     100.0 * f.gap_share_within_1s, at(0.1), at(0.5), at(0.9));
    }
    std::fprintf(out, "; %d read back other than written\n\n", f.not_written_back);
    std::fprintf(out, "| figure | target | today | check | oracle | result |\n");
    std::fprintf(out, "| --- | --- | --- | --- | --- | --- |\n");
    const std::vector<Row> rows = {
        {"sound races with a sure finding", "under 2 %",
         [](const Tally& t, const DoubleSpaceFigures&) {
             return fixed(share(t.sound_sure_flagged, t.sound), 1) + " %";
         },
         [](const Tally& c, const Tally&, const DoubleSpaceFigures&) {
             return share(c.sound_sure_flagged, c.sound) < 2;
         }},
        {"races where --repair leaves fewer right pairs than before", "0",
         [](const Tally& t, const DoubleSpaceFigures&) { return std::to_string(t.worse_repairs); },
         [](const Tally& c, const Tally&, const DoubleSpaceFigures&) {
             return c.worse_repairs == 0;
         }},
        {"single-slip races: the slip named sure, place within one, kind or its look-alike",
         "80 % or more, within 5 points of the oracle",
         [](const Tally& t, const DoubleSpaceFigures&) {
             return fixed(share(t.single_sure_named, t.single), 1) + " %";
         },
         [](const Tally& c, const Tally& o, const DoubleSpaceFigures&) {
             const double mine = share(c.single_sure_named, c.single);
             return mine >= 80 && mine >= share(o.single_sure_named, o.single) - 5;
         }},
        {"races of 2 or 3 slips: each slip named within one place", "70 % or more",
         [](const Tally& t, const DoubleSpaceFigures&) {
             if (t.multi == 0) {
                 return std::string("-");
             }
             return fixed(share(t.multi_all_named, t.multi), 1) +
                    " % (slips: " + fixed(share(t.multi_slips_named, t.multi_slips), 1) + " %)";
         },
         [](const Tally& c, const Tally&, const DoubleSpaceFigures&) {
             return c.multi == 0 || share(c.multi_all_named, c.multi) >= 70;
         }},
        {"right pairs after --repair, single-slip races (mean)", "97 % or more",
         [](const Tally& t, const DoubleSpaceFigures&) {
             return fixed(100.0 * t.single_right_after / std::max(1, t.single), 1) + " % (before " +
                    fixed(100.0 * t.single_right_before / std::max(1, t.single), 1) + " %)";
         },
         [](const Tally& c, const Tally&, const DoubleSpaceFigures&) {
             return 100.0 * c.single_right_after / std::max(1, c.single) >= 97;
         }},
    };
    const auto print_row = [&](const Row& row) {
        std::fprintf(out, "| %s | %s |", row.figure.c_str(), row.target.c_str());
        for (const Judge judge : kJudges) {
            const auto d = f.doubles.find(judge);
            std::fprintf(out, " %s |",
                         row.shown(f.tallies.at(judge),
                                   d == f.doubles.end() ? DoubleSpaceFigures{} : d->second)
                             .c_str());
        }
        const auto d = f.doubles.find(Judge::Check);
        const DoubleSpaceFigures doubles = d == f.doubles.end() ? DoubleSpaceFigures{} : d->second;
        const char* result = row.shown(check, doubles) == "-"  ? "-"
                             : row.met(check, oracle, doubles) ? "PASS"
                                                               : "MISS";
        std::fprintf(out, " %s |\n", result);
    };
    for (const Row& row : rows) {
        print_row(row);
    }
    if (cross && !f.doubles.empty()) {
        print_row({"one double SPACE in a 400-finisher race: findings (mean, max; sure mean, max)",
                   "one finding, not a cascade",
                   [](const Tally&, const DoubleSpaceFigures& d) {
                       const double n = std::max(1, d.races);
                       return fixed(d.findings_sum / n, 2) + ", " + std::to_string(d.findings_max) +
                              "; " + fixed(d.sure_sum / n, 2) + ", " + std::to_string(d.sure_max);
                   },
                   [](const Tally&, const Tally&, const DoubleSpaceFigures& d) {
                       return d.races > 0 && d.findings_max <= 1;
                   }});
    }
    print_row({"time per race of 390-400 finishers (median, max)", "under 10 ms",
               [](const Tally& t, const DoubleSpaceFigures&) {
                   const double max =
                       t.ms_400.empty() ? 0 : *std::max_element(t.ms_400.begin(), t.ms_400.end());
                   return fixed(median_of(t.ms_400), 2) + " ms, " + fixed(max, 2) + " ms";
               },
               [](const Tally& c, const Tally&, const DoubleSpaceFigures&) {
                   return !c.ms_400.empty() &&
                          *std::max_element(c.ms_400.begin(), c.ms_400.end()) < 10;
               }});
    std::fprintf(out, "\n| figure (as the issue's today table) | today | check | oracle |\n");
    std::fprintf(out, "| --- | --- | --- | --- |\n");
    const auto plain = [&](const char* figure,
                           const std::function<std::string(const Tally&)>& shown) {
        std::fprintf(out, "| %s |", figure);
        for (const Judge judge : kJudges) {
            std::fprintf(out, " %s |", shown(f.tallies.at(judge)).c_str());
        }
        std::fprintf(out, "\n");
    };
    plain("single-slip races: first finding names the exact place and kind (within one place)",
          [](const Tally& t) {
              return fixed(share(t.single_first_exact, t.single), 1) + " % (" +
                     fixed(share(t.single_first_within_one, t.single), 1) + " %)";
          });
    plain("sure findings two or more places from their slip (races with slips)",
          [](const Tally& t) {
              return std::to_string(t.slipped_sure_far) + " of " + std::to_string(t.slipped_sure) +
                     " (" + fixed(share(t.slipped_sure_far, t.slipped_sure), 1) + " %)";
          });
    plain("sound races with a finding, findings each", [](const Tally& t) {
        return fixed(share(t.sound_flagged, t.sound), 1) + " %, " +
               fixed(t.sound_flagged > 0 ? static_cast<double>(t.sound_findings) / t.sound_flagged
                                         : 0,
                     1);
    });
    plain("right pairs after --repair on sound races (100 % before)", [](const Tally& t) {
        return fixed(100.0 * t.sound_right_after / std::max(1, t.sound), 1) + " %";
    });
    plain("races said to hold more findings than slips could explain", [](const Tally& t) {
        return std::to_string(t.more_than_slips) + " of " + std::to_string(t.races);
    });
    plain("races that ended with Restart: refused", [](const Tally& t) {
        return std::to_string(t.restart_refused) + " of " + std::to_string(t.restart_ended);
    });
    for (const auto& [label, counts] : check.single_by_label) {
        const std::string figure =
            "single " + label + ": named sure, within one, kind or look-alike";
        plain(figure.c_str(), [label = label](const Tally& t) {
            const auto it = t.single_by_label.find(label);
            return it == t.single_by_label.end()
                       ? std::string("-")
                       : fixed(share(it->second.first, it->second.second), 1) + " % of " +
                             std::to_string(it->second.second);
        });
    }
}

}  // namespace talvorn::bench
