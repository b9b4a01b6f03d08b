// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/publish_plan.hpp"

#include <algorithm>

namespace talvorn::crew {

namespace {

bool starts_with_lines(const std::vector<std::string>& lines,
                       const std::vector<std::string>& first) {
    return !first.empty() && lines.size() >= first.size() &&
           std::equal(first.begin(), first.end(), lines.begin());
}

bool same_race(const ShelfJournal& a, const ShelfJournal& b) {
    const std::size_t n =
        std::min({a.first_lines.size(), b.first_lines.size(), kRaceSignatureLines});
    return n > 0 &&
           std::equal(a.first_lines.begin(), a.first_lines.begin() + static_cast<std::ptrdiff_t>(n),
                      b.first_lines.begin());
}

// A journal that a newer one takes up again is left out.
bool superseded(const std::vector<ShelfJournal>& journals, std::size_t index) {
    for (std::size_t later = index + 1; later < journals.size(); ++later) {
        if (same_race(journals[index], journals[later])) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<PublishStep> plan_publishing(const std::vector<ShelfJournal>& journals,
                                         const std::optional<StreamTip>& tip, long long scope_floor,
                                         const LineAt& line_at) {
    std::vector<PublishStep> steps;
    std::uint64_t previous_race = tip ? tip->last.race : 0;
    std::size_t first_new = journals.size();

    std::optional<std::size_t> match;
    if (tip) {
        for (std::size_t i = journals.size(); i-- > 0;) {
            if (starts_with_lines(journals[i].first_lines, tip->first_lines)) {
                match = i;
                break;
            }
        }
    }
    if (match) {
        const ShelfJournal& journal = journals[*match];
        const std::uint64_t at = tip->last.line;
        const bool continues =
            at >= 1 && journal.line_count >= at && line_at(*match, at) == tip->last_line;
        if (continues) {
            if (journal.line_count > at) {
                steps.push_back(PublishStep{*match, tip->last.race, at + 1});
            }
            first_new = *match + 1;
        } else {
            first_new = *match;
        }
    } else {
        first_new = 0;
        while (first_new < journals.size() && journals[first_new].number < scope_floor) {
            ++first_new;
        }
    }
    for (std::size_t i = first_new; i < journals.size(); ++i) {
        if (journals[i].line_count == 0 || superseded(journals, i)) {
            continue;
        }
        const std::uint64_t natural =
            journals[i].number > 0 ? static_cast<std::uint64_t>(journals[i].number) : 1;
        const std::uint64_t race = std::max(natural, previous_race + 1);
        steps.push_back(PublishStep{i, race, 1});
        previous_race = race;
    }
    return steps;
}

std::uint64_t lines_to_send(const std::vector<ShelfJournal>& journals,
                            const std::vector<PublishStep>& steps) {
    std::uint64_t total = 0;
    for (const PublishStep& step : steps) {
        const std::uint64_t size = journals[step.journal].line_count;
        if (size >= step.first_line) {
            total += size - step.first_line + 1;
        }
    }
    return total;
}

}  // namespace talvorn::crew
