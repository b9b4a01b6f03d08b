// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/club_names.hpp"

#include <map>

#include "results/entry_columns.hpp"

namespace talvorn::results {

namespace {

struct Spelling {
    std::string text;
    int runners = 0;
};

}  // namespace

bool is_no_club(std::string_view club) {
    const std::string key = folded(club);
    return key.empty() || key == "unattached" || key == "unatt" || key == "u/a" || key == "none" ||
           key == "-";
}

std::vector<std::string> unify_club_spellings(std::vector<std::string*> clubs) {
    // Per club (by its folded name, in order of first appearance): its spellings.
    std::map<std::string, std::size_t> index;
    std::vector<std::vector<Spelling>> spellings;
    std::vector<std::size_t> club_of(clubs.size());
    for (std::size_t i = 0; i < clubs.size(); ++i) {
        std::string& club = *clubs[i];
        club = tidied(club);
        const auto [at, added] = index.emplace(folded(club), spellings.size());
        if (added) {
            spellings.emplace_back();
        }
        club_of[i] = at->second;
        auto& seen = spellings[at->second];
        std::size_t s = 0;
        while (s < seen.size() && seen[s].text != club) {
            ++s;
        }
        if (s == seen.size()) {
            seen.push_back({club, 0});
        }
        ++seen[s].runners;
    }
    std::vector<std::string> shown(spellings.size());
    std::vector<std::string> warnings;
    for (std::size_t c = 0; c < spellings.size(); ++c) {
        const Spelling* best = &spellings[c].front();
        for (const Spelling& spelling : spellings[c]) {
            if (spelling.runners > best->runners) {
                best = &spelling;
            }
        }
        shown[c] = best->text;
        if (spellings[c].size() > 1) {
            std::string warning = "club \"" + best->text + "\" is also written";
            bool first = true;
            for (const Spelling& spelling : spellings[c]) {
                if (&spelling != best) {
                    warning += first ? " \"" : ", \"";
                    warning += spelling.text + "\"";
                    first = false;
                }
            }
            warnings.push_back(warning + ": counted as one club");
        }
    }
    for (std::size_t i = 0; i < clubs.size(); ++i) {
        *clubs[i] = shown[club_of[i]];
    }
    return warnings;
}

}  // namespace talvorn::results
