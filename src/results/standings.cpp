// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/standings.hpp"

#include <algorithm>

namespace talvorn::results {

namespace {

std::string runner_words(const Entries& entries, int bib) {
    const Entry* entry = entries.find(bib);
    return "bib " + std::to_string(bib) + (entry != nullptr ? " (" + entry->name + ")" : "");
}

// The referee's place corrections, made to the timer's lines before anything
// is counted; the file itself is never changed.
std::vector<Finish> corrected(std::vector<Finish> finishes, const Amendments& amendments,
                              const Entries& entries, Standings& standings,
                              std::vector<std::string>& notes) {
    notes.assign(finishes.size(), std::string());
    for (const PlaceAmendment& fix : amendments.places) {
        const auto at = static_cast<std::size_t>(fix.place - 1);
        if (at >= finishes.size()) {
            standings.warnings.push_back("amendment on line " + std::to_string(fix.line) +
                                         ": place " + std::to_string(fix.place) +
                                         " is past the last place (" +
                                         std::to_string(finishes.size()) + "): not applied");
            continue;
        }
        const int was = finishes[at].bib;
        finishes[at].bib = fix.bib;
        notes[at] = "amended: the timer had bib " + std::to_string(was);
        standings.amendments.push_back("place " + std::to_string(fix.place) + ": " +
                                       runner_words(entries, fix.bib) + ", not bib " +
                                       std::to_string(was));
    }
    return finishes;
}

NonFinish non_finish_of(RunnerStatus status) {
    switch (status) {
        case RunnerStatus::Disqualified:
            return NonFinish::Disqualified;
        case RunnerStatus::DidNotFinish:
            return NonFinish::DidNotFinish;
        case RunnerStatus::DidNotStart:
            return NonFinish::DidNotStart;
    }
    return NonFinish::NoFinishRecorded;
}

NonFinisher non_finisher(const Entries& entries, int bib, NonFinish status) {
    NonFinisher out;
    out.bib = bib;
    out.status = status;
    if (const Entry* entry = entries.find(bib)) {
        out.name = entry->name;
        out.club = entry->club;
        out.category = entry->category;
    } else {
        out.name = kNotEntered;
    }
    return out;
}

}  // namespace

std::optional<int> TeamRules::size_for(const std::string& category) const {
    if (auto found = sizes.find(category); found != sizes.end()) {
        return found->second;
    }
    return others_score ? std::optional<int>(size) : std::nullopt;
}

std::string_view non_finish_text(NonFinish status) {
    switch (status) {
        case NonFinish::Disqualified:
            return "DQ";
        case NonFinish::DidNotFinish:
            return "DNF";
        case NonFinish::DidNotStart:
            return "DNS";
        case NonFinish::NoFinishRecorded:
            return "no finish recorded";
    }
    return "";
}

Standings compute_standings(const Entries& entries, const std::vector<Finish>& timer_lines,
                            const TeamRules& rules, const Amendments& amendments) {
    Standings standings;
    standings.categories = entries.categories;
    std::vector<std::string> notes;
    const std::vector<Finish> finishes =
        corrected(timer_lines, amendments, entries, standings, notes);
    std::vector<const StatusAmendment*> status_of(kHighestBib + 1, nullptr);
    for (const StatusAmendment& amendment : amendments.statuses) {
        status_of[static_cast<std::size_t>(amendment.bib)] = &amendment;
    }
    std::vector<int> category_count(entries.categories.size(), 0);
    std::vector<std::map<std::string, std::vector<ClubRunner>>> clubs(entries.categories.size());
    std::vector<int> finished_at(kHighestBib + 1, 0);
    std::vector<bool> taken_out(kHighestBib + 1, false);
    standings.individuals.reserve(finishes.size());
    int line = 0;
    for (const Finish& finish : finishes) {
        ++line;
        const bool real_bib = finish.bib >= kLowestBib && finish.bib <= kHighestBib;
        if (real_bib && status_of[static_cast<std::size_t>(finish.bib)] != nullptr) {
            // Taken out of the places: everyone behind moves up one.
            const StatusAmendment& amendment = *status_of[static_cast<std::size_t>(finish.bib)];
            taken_out[static_cast<std::size_t>(finish.bib)] = true;
            standings.amendments.push_back(runner_words(entries, finish.bib) + " " +
                                           std::string(status_code(amendment.status)) +
                                           ": taken out of place " + std::to_string(line));
            continue;
        }
        IndividualRow row;
        row.place = static_cast<int>(standings.individuals.size()) + 1;
        row.bib = finish.bib;
        row.tenths = finish.tenths;
        row.note = notes[static_cast<std::size_t>(line - 1)];
        bool first_finish = true;
        if (real_bib) {
            int& first = finished_at[static_cast<std::size_t>(finish.bib)];
            if (first != 0) {
                first_finish = false;
                standings.warnings.push_back(
                    "bib " + std::to_string(finish.bib) + " finished again at place " +
                    std::to_string(row.place) + " (first at place " + std::to_string(first) +
                    "): only its first finish counts");
            } else {
                first = row.place;
            }
        }
        if (finish.bib == kUnknownRunner) {
            row.name = kUnknownRunnerName;
        } else if (finish.bib != kNoBib) {
            if (const Entry* entry = entries.find(finish.bib)) {
                row.name = entry->name;
                row.club = entry->club;
                row.category = entry->category;
                if (first_finish) {
                    const auto category = static_cast<std::size_t>(entry->category_index);
                    row.category_place = ++category_count[category];
                    if (!entry->club.empty()) {
                        clubs[category][entry->club].push_back(
                            {*row.category_place, standings.individuals.size()});
                    }
                }
            } else {
                row.name = kNotEntered;
            }
        }
        standings.individuals.push_back(std::move(row));
    }
    for (const StatusAmendment& amendment : amendments.statuses) {
        NonFinisher out = non_finisher(entries, amendment.bib, non_finish_of(amendment.status));
        out.reason = amendment.reason;
        standings.non_finishers.push_back(std::move(out));
        if (!taken_out[static_cast<std::size_t>(amendment.bib)]) {
            standings.amendments.push_back(runner_words(entries, amendment.bib) + " " +
                                           std::string(status_code(amendment.status)));
        }
    }
    for (const Entry& entry : entries.runners) {
        const auto bib = static_cast<std::size_t>(entry.bib);
        if (finished_at[bib] == 0 && status_of[bib] == nullptr) {
            standings.non_finishers.push_back(
                non_finisher(entries, entry.bib, NonFinish::NoFinishRecorded));
        }
    }
    std::sort(standings.non_finishers.begin() + static_cast<long>(amendments.statuses.size()),
              standings.non_finishers.end(),
              [](const NonFinisher& a, const NonFinisher& b) { return a.bib < b.bib; });
    standings.rescored = rules.rescore;
    standings.teams.reserve(entries.categories.size());
    for (std::size_t c = 0; c < entries.categories.size(); ++c) {
        const auto size = rules.size_for(entries.categories[c]);
        standings.teams.push_back(
            size ? rank_teams(entries.categories[c], *size, clubs[c], rules, standings.individuals)
                 : std::vector<TeamRow>{});
    }
    return standings;
}

}  // namespace talvorn::results
