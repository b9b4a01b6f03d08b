// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/results_file_lookup.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "results/control_file.hpp"
#include "results/finishes.hpp"
#include "results/whole_file.hpp"

namespace talvorn::results {

namespace {

// The timer leaves a control file over 1 MiB alone; so does the desk.
constexpr std::uint64_t kMostControlBytes = 1024 * 1024;
// The timer's working copy while it saves to drive A:, never the file to read.
constexpr std::string_view kWorkingCopy = "TEMPTV.TXT";

bool exists(platform::FileSystem& fs, const std::string& path) {
    return fs.stat(path).ok();
}

std::optional<std::string> named_by_control(const LookupRequest& request) {
    const std::string control(kControlFileName);
    auto info = request.fs.stat(control);
    if (!info.ok() || info.value.size == 0) {
        return std::nullopt;
    }
    auto bytes = read_whole_file(request.fs, control, kMostControlBytes, "too large");
    if (!std::holds_alternative<std::string>(bytes)) {
        return std::nullopt;
    }
    auto named =
        bibs_file_from_control(std::get<std::string>(bytes), control, request.find_drive_a);
    if (auto* name = std::get_if<std::string>(&named)) {
        if (request.may_wait || exists(request.fs, *name)) {
            return *name;
        }
    }
    return std::nullopt;
}

// True when the file's first line is a results line (or the file is empty,
// as the timer saves a race with no finish yet).
bool looks_like_results(platform::FileSystem& fs, const std::string& name) {
    auto opened = fs.open_read(name);
    if (!opened.ok()) {
        return false;
    }
    std::array<char, 18> start{};
    auto info = fs.info(opened.value);
    auto got = fs.read(opened.value, start.data(), start.size());
    fs.close(opened.value);
    if (!info.ok() || info.value.type != platform::FileType::Regular || !got.ok()) {
        return false;
    }
    if (got.value == 0) {
        return true;
    }
    std::string_view line(start.data(), got.value);
    line = line.substr(0, line.find_first_of("\r\n"));
    return parse_finish_line(line).has_value();
}

}  // namespace

std::variant<std::string, InputError> find_results_file(const LookupRequest& request) {
    if (auto named = named_by_control(request)) {
        return *named;
    }
    const std::string fallback(kDefaultResultsName);
    auto listed = request.fs.list_directory(".");
    std::vector<std::string> found;
    if (listed.ok()) {
        for (const std::string& name : listed.value) {
            if (name != kWorkingCopy && name != kControlFileName &&
                looks_like_results(request.fs, name)) {
                found.push_back(name);
            }
        }
    }
    std::sort(found.begin(), found.end());
    if (found.size() == 1) {
        return found.front();
    }
    if (found.empty() && request.may_wait) {
        return fallback;
    }
    if (found.empty()) {
        return InputError{"", 0,
                          "no results file here: give its name (the timer saves " + fallback +
                              " unless told another)"};
    }
    if (std::find(found.begin(), found.end(), fallback) != found.end()) {
        return fallback;
    }
    std::string names;
    for (const auto& name : found) {
        names += (names.empty() ? "" : ", ") + name;
    }
    return InputError{"", 0, "several results files here (" + names + "): give the one to read"};
}

}  // namespace talvorn::results
