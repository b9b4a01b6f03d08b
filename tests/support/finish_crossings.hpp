// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <random>
#include <vector>

namespace talvorn::testing {

// The runners of a cross-country race as they really cross the line, apart
// from anyone who records them: a main operator and a backup timer press the
// same crossings, each with their own hands and slips.
struct Crossing {
    int bib = 0;
    double at_s = 0;  // seconds after the race clock's start
};

struct CrossingField {
    std::vector<Crossing> runners;  // in the order they cross
    int entries = 0;  // bibs 1 to entries are on the grid; a tenth or more never finish
};

// 150 to 400 finishers: a strung-out front, a dense middle and a long tail;
// packs of 2 to 6 runners 0.2 to 1.0 s apart and sprint finishes 0.03 to
// 0.2 s apart, so that about half the gaps are a second or less. Bibs are
// drawn from the entries, so their grid cells fall anywhere on the grid.
// `finishers` 0 draws their number too.
CrossingField cross_country_field(std::mt19937& random, int finishers = 0);

// The share of gaps between one runner and the next of at most `seconds`.
double share_of_gaps_within(const CrossingField& field, double seconds);

// Whether the runner crosses within `seconds` of the one before or after.
bool crosses_close(const CrossingField& field, int runner, double seconds);

}  // namespace talvorn::testing
