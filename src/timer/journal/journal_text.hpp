// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timer/model/race_clock.hpp"

namespace talvorn::timer {

// The words journal lines are made of, both ways: quoted strings, readings,
// numbers and wall-clock times. Shared by every format version.

// "text" with \" \\ and \xHH for anything outside printable ASCII, so every
// byte round-trips.
std::string quoted_text(std::string_view text);

// A reading as "MM:SS.T".
std::string reading_text(ClockReading reading);

// Local wall-clock time of an instant with its UTC offset:
// "2026-12-18T14:02:11.250+01:00".
std::string wall_clock_text(std::int64_t wall_clock_ms);

struct Token {
    std::string text;
    bool quoted = false;
};

// Words separated by single spaces; a quoted string is one word. None when
// the text is not made of such words (a stray space, an unclosed quote).
std::optional<std::vector<Token>> tokens_of(std::string_view body);

bool is_word(const Token& token, std::string_view word);
// A decimal number (a leading '-' allowed), none for anything else.
std::optional<std::int64_t> number_of(const Token& token);
// A number within [low, high].
std::optional<int> number_in(const Token& token, int low, int high);
// "MM:SS.T" with seconds below 60.
std::optional<ClockReading> reading_of(const Token& token);
// "2026-12-18T14:02:11.250+01:00" back to milliseconds since the epoch.
std::optional<std::int64_t> wall_clock_of(std::string_view text);
// "2026-12-18T14:02:11.250" (local time, no offset), as the first journals
// wrote it: milliseconds since the epoch by this machine's time zone.
std::optional<std::int64_t> local_stamp_of(std::string_view text);

}  // namespace talvorn::timer
