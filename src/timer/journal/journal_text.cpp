// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/journal/journal_text.hpp"

#include <charconv>
#include <cstdio>

#include "platform/local_time.hpp"
#include "platform/text_helpers.hpp"
#include "timer/model/text_forms.hpp"

namespace talvorn::timer {

namespace {

using platform::is_digit;

// Takes uppercase digits only, the form quoted_text writes. The -1 for any other character makes
// tokens_of refuse the whole text, so \x0A is read and \x0a is not.
int hex_value(char c) {
    if (is_digit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Whether `s` has the shape of `shape`, where 'd' stands for a digit.
bool has_shape(std::string_view s, std::string_view shape) {
    // Equal lengths come first, so the loop stays inside both views and a caller may index fixed
    // positions once the shape has matched.
    if (s.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (shape[i] == 'd' ? !is_digit(s[i]) : s[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

// Checks nothing itself: `at` and `at + 1` must hold digits, which callers make sure of with
// has_shape.
int two(std::string_view s, std::size_t at) {
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t days_from_civil(int y, int m, int d) {
    // Years are counted from March here, so a leap day comes last in its year; January and
    // February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is shifted to round down: January of year
    // 0 gives y = -1, era -1 and yoe 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of the March-based year, from 0: 1 March gives 0, 18 December gives 275 + 17 = 292.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days. For 1970-01-01, era 4 gives 584388 and doe is 135080;
    // their sum is 719468, so the result is 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// Fields stand in the order of the text, and civil_of fills them by position, so the two orders
// must change together.
struct CivilTime {
    int year, month, day, hour, minute, second, millisecond;
};

// "YYYY-MM-DDTHH:MM:SS.mmm"
std::optional<CivilTime> civil_of(std::string_view s) {
    if (!has_shape(s, "dddd-dd-ddTdd:dd:dd.ddd")) {
        return std::nullopt;
    }
    CivilTime t{
        two(s, 0) * 100 + two(s, 2),     two(s, 5), two(s, 8), two(s, 11), two(s, 14), two(s, 17),
        (s[20] - '0') * 100 + two(s, 21)};
    // The shape only proves digits, so the ranges are tested here. A second of 60 admits a leap
    // second, which the sum in wall_clock_of carries into the next minute.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
        t.second > 60) {
        return std::nullopt;
    }
    return t;
}

}  // namespace

std::string quoted_text(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char ch : text) {
        // Plain char may be signed; without the cast a byte above 0x7F could turn negative and
        // index kHex out of range.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c <= 0x7E) {
            out += ch;
        } else {
            // A line feed becomes \x0A, so a name that contains one still takes up a single
            // journal line.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    out += '"';
    return out;
}

std::string reading_text(ClockReading r) {
    return clock_form(r.minutes, r.seconds_tenths);
}

// The offset is written along so that wall_clock_of can find the instant again without knowing the
// time zone it was written in.
std::string wall_clock_text(std::int64_t wall_clock_ms) {
    return platform::local_time_text(wall_clock_ms, {.milliseconds = true, .utc_offset = true});
}

// An empty body gives an empty list, not none, so a caller has to test for that before it looks at
// the first word.
std::optional<std::vector<Token>> tokens_of(std::string_view body) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < body.size()) {
        Token token;
        if (body[i] == '"') {
            // Kept with the word so that is_word and number_of can tell a race named "STOP" or
            // "12" from a keyword or a number.
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < body.size()) {
                const char c = body[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    token.text += c;
                    continue;
                }
                // A backslash as the last character has nothing to escape.
                if (i >= body.size()) {
                    return std::nullopt;
                }
                const char e = body[i++];
                if (e == '"' || e == '\\') {
                    // An escaped quote is added here and never reaches the test above that closes
                    // the string.
                    token.text += e;
                } else if (e == 'x' && i + 1 < body.size() && hex_value(body[i]) >= 0 &&
                           hex_value(body[i + 1]) >= 0) {
                    token.text +=
                        static_cast<char>(hex_value(body[i]) * 16 + hex_value(body[i + 1]));
                    i += 2;
                } else {
                    return std::nullopt;
                }
            }
            if (!closed) {
                return std::nullopt;
            }
        } else {
            // A quote mark inside an unquoted word is an ordinary character; it opens a string
            // only at the start of a word.
            const std::size_t end = body.find(' ', i);
            token.text = std::string(
                body.substr(i, end == std::string_view::npos ? body.size() - i : end - i));
            // The word is empty when a space stands where it should begin: at the start of the
            // text, or after another space. Refusing it also keeps the loop from standing still.
            if (token.text.empty()) {
                return std::nullopt;
            }
            i += token.text.size();
        }
        out.push_back(std::move(token));
        if (i < body.size()) {
            // One space must follow a word, and something must follow the space: a trailing space
            // is refused, and so is "A"B with no space between.
            if (body[i] != ' ' || i + 1 == body.size()) {
                return std::nullopt;
            }
            ++i;
        }
    }
    return out;
}

bool is_word(const Token& token, std::string_view word) {
    return !token.quoted && token.text == word;
}

std::optional<std::int64_t> number_of(const Token& token) {
    if (token.quoted || token.text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // Overflow is reported in `error`; text left over, as in 12x, shows in `end`.
    if (error != std::errc{} || end != last) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> number_in(const Token& token, int low, int high) {
    const std::optional<std::int64_t> n = number_of(token);
    // Compared in 64 bits before the cast, so a huge number is refused and not wrapped into the
    // range.
    if (!n || *n < low || *n > high) {
        return std::nullopt;
    }
    return static_cast<int>(*n);
}

std::optional<ClockReading> reading_of(const Token& token) {
    const std::string& t = token.text;
    if (token.quoted || !has_shape(t, "dd:dd.d")) {
        return std::nullopt;
    }
    const int seconds = two(t, 3);
    if (seconds > 59) {
        return std::nullopt;
    }
    // Seconds and tenths are held as one number: 05:42.7 gives 5 minutes and 427 tenths.
    return ClockReading{two(t, 0), seconds * 10 + (t[6] - '0')};
}

std::optional<std::int64_t> wall_clock_of(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS.mmm+HH:MM
    if (text.size() != 29 || (text[23] != '+' && text[23] != '-') ||
        !has_shape(text.substr(24), "dd:dd")) {
        return std::nullopt;
    }
    const std::optional<CivilTime> t = civil_of(text.substr(0, 23));
    if (!t) {
        return std::nullopt;
    }
    // Local time is ahead of UTC by a positive offset, so the sum below subtracts it: 14:02 at
    // +01:00 is 60 minutes less, 13:02 UTC.
    const int offset_minutes = (two(text, 24) * 60 + two(text, 27)) * (text[23] == '-' ? -1 : 1);
    const std::int64_t days = days_from_civil(t->year, t->month, t->day);
    const std::int64_t seconds =
        ((days * 24 + t->hour) * 60 + t->minute - offset_minutes) * 60 + t->second;
    return seconds * 1000 + t->millisecond;
}

std::optional<std::int64_t> local_stamp_of(std::string_view text) {
    const std::optional<CivilTime> t = civil_of(text);
    if (!t) {
        return std::nullopt;
    }
    return platform::wall_clock_ms_of(platform::LocalTime{
        .year = t->year,
        .month = t->month,
        .day = t->day,
        .hour = t->hour,
        .minute = t->minute,
        .second = t->second,
        .millisecond = t->millisecond,
    });
}

}  // namespace talvorn::timer
