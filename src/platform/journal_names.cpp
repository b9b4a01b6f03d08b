// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal_names.hpp"

#include <cstdio>

#include "platform/local_time.hpp"
#include "platform/text_helpers.hpp"

namespace talvorn::platform {

namespace {

constexpr std::string_view kArchivePrefix = "race-";
constexpr std::string_view kArchiveSuffix = ".journal";

// The digits of a stamp parse_archive_name has already checked.
int number_of(std::string_view digits) {
    return small_decimal(digits, digits.size()).value_or(0);
}

}  // namespace

std::optional<ArchiveName> parse_archive_name(std::string_view name) {
    // The prefix and suffix can't overlap, so a match has at least 13 characters and the
    // subtraction below can't wrap.
    if (!name.starts_with(kArchivePrefix) || !name.ends_with(kArchiveSuffix)) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(
        kArchivePrefix.size(), name.size() - kArchivePrefix.size() - kArchiveSuffix.size());
    const std::size_t dash = rest.find('-');
    // One to twelve digits always fit a long long, so stoll can't throw. "race-current.journal"
    // has no second dash and is refused here.
    if (dash == 0 || dash == std::string_view::npos || dash > 12) {
        return std::nullopt;
    }
    const std::string_view digits = rest.substr(0, dash);
    const std::string_view stamp = rest.substr(dash + 1);
    if (stamp.size() != 15 || stamp[8] != '-') {
        return std::nullopt;
    }
    if (!all_digits(digits) || !all_digits(stamp.substr(0, 8)) || !all_digits(stamp.substr(9))) {
        return std::nullopt;
    }
    // The stamp is a view into `name`, so the caller must keep that text alive while using it.
    return ArchiveName{std::stoll(std::string(digits)), stamp};
}

// Expects the 15-character form that parse_archive_name accepts: "20261218-140211" splits into
// 2026, 12, 18, 14, 02 and 11, skipping the dash at index 8.
std::int64_t stamp_wall_clock_ms(std::string_view stamp) {
    return wall_clock_ms_of(LocalTime{
        .year = number_of(stamp.substr(0, 4)),
        .month = number_of(stamp.substr(4, 2)),
        .day = number_of(stamp.substr(6, 2)),
        .hour = number_of(stamp.substr(9, 2)),
        .minute = number_of(stamp.substr(11, 2)),
        .second = number_of(stamp.substr(13, 2)),
    });
}

std::string name_stamp(std::int64_t wall_clock_ms) {
    const LocalTime t = local_time_of(wall_clock_ms).value_or(LocalTime{});
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buffer;
}

bool is_temporary_of(std::string_view name, std::string_view target) {
    constexpr std::size_t kSuffixLength = 6;  // mkstemp's XXXXXX
    if (target.empty() || name.size() != target.size() + 2 + kSuffixLength || name[0] != '.' ||
        name.substr(1, target.size()) != target || name[target.size() + 1] != '.') {
        return false;
    }
    const std::string_view suffix = name.substr(target.size() + 2);
    for (const char c : suffix) {
        const bool letter_or_digit =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter_or_digit) {
            return false;
        }
    }
    return true;
}

std::string archive_name(long long sequence, std::int64_t wall_clock_ms) {
    char buffer[32];
    // Six digits is a minimum width: 42 becomes "000042", while 1000000 keeps all seven digits and
    // still parses.
    std::snprintf(buffer, sizeof buffer, "%06lld", sequence);
    return std::string(kArchivePrefix) + buffer + "-" + name_stamp(wall_clock_ms) +
           std::string(kArchiveSuffix);
}

}  // namespace talvorn::platform
