// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal_names.hpp"

#include <cstdio>
#include <ctime>

#include "platform/text_helpers.hpp"

namespace talvorn::platform {

namespace {

constexpr std::string_view kArchivePrefix = "race-";
constexpr std::string_view kArchiveSuffix = ".journal";

tm local_time_of(std::int64_t wall_clock_ms, int& milliseconds) {
    std::int64_t seconds = wall_clock_ms / 1000;
    std::int64_t ms = wall_clock_ms % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    milliseconds = static_cast<int>(ms);
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    return local;
}

int number_of(std::string_view digits) {
    int n = 0;
    for (const char c : digits) {
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

std::optional<ArchiveName> parse_archive_name(std::string_view name) {
    if (!name.starts_with(kArchivePrefix) || !name.ends_with(kArchiveSuffix)) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(
        kArchivePrefix.size(), name.size() - kArchivePrefix.size() - kArchiveSuffix.size());
    const std::size_t dash = rest.find('-');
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
    return ArchiveName{std::stoll(std::string(digits)), stamp};
}

std::int64_t stamp_wall_clock_ms(std::string_view stamp) {
    tm t{};
    t.tm_year = number_of(stamp.substr(0, 4)) - 1900;
    t.tm_mon = number_of(stamp.substr(4, 2)) - 1;
    t.tm_mday = number_of(stamp.substr(6, 2));
    t.tm_hour = number_of(stamp.substr(9, 2));
    t.tm_min = number_of(stamp.substr(11, 2));
    t.tm_sec = number_of(stamp.substr(13, 2));
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&t)) * 1000;
}

std::string name_stamp(std::int64_t wall_clock_ms) {
    int ms = 0;
    const tm t = local_time_of(wall_clock_ms, ms);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

std::string archive_name(long long sequence, std::int64_t wall_clock_ms) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%06lld", sequence);
    return std::string(kArchivePrefix) + buffer + "-" + name_stamp(wall_clock_ms) +
           std::string(kArchiveSuffix);
}

std::string journal_timestamp(std::int64_t wall_clock_ms) {
    int ms = 0;
    const tm t = local_time_of(wall_clock_ms, ms);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms);
    return buffer;
}

}  // namespace talvorn::platform
