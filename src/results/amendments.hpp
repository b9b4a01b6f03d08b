// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "results/input_error.hpp"

namespace talvorn::results {

enum class RunnerStatus { Disqualified, DidNotFinish, DidNotStart };

// "bib,DQ,reason", "bib,DNF", "bib,DNS": what the referee decided of a runner.
struct StatusAmendment {
    int line = 0;
    int bib = 0;
    RunnerStatus status = RunnerStatus::Disqualified;
    std::string reason;  // DQ only
};

// "place,bib": the bib that really finished at that place.
struct PlaceAmendment {
    int line = 0;
    int place = 0;
    int bib = 0;
};

// The amendments file, read beside the timer's file and never changing it.
struct Amendments {
    std::vector<PlaceAmendment> places;
    std::vector<StatusAmendment> statuses;
    std::vector<std::string> notes;  // how the file was read (its encoding)

    bool empty() const { return places.empty() && statuses.empty(); }
};

// Reads a small CSV (UTF-8 or Windows-1252; comma, semicolon or tab; a
// header line is optional; empty rows skipped). A bib is amended at most
// once, a place at most once; anything else is refused naming the line.
std::variant<Amendments, InputError> parse_amendments(std::string_view bytes,
                                                      std::string_view file);

// "DQ", "DNF", "DNS".
std::string_view status_code(RunnerStatus status);

}  // namespace talvorn::results
