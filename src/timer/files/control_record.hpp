// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_error.hpp"
#include "platform/file_system.hpp"
#include "platform/keyed_file.hpp"

namespace talvorn::timer {

inline constexpr std::string_view kControlFileName = "TVCTL.DAT";
inline constexpr std::string_view kResultsRecordKey = "I1";
inline constexpr std::string_view kTimesCode = "10";
inline constexpr std::string_view kBibsCode = "01";
// A control file larger than this is left alone, as an empty one is.
inline constexpr std::uint64_t kControlFileSizeLimit = 1u << 20;

// The "I1" record of the control file: which file holds the finish times and
// which the bibs. Fields are kept at their stored widths, blank padded.
struct ControlRecord {
    static constexpr std::size_t kKeyWidth = 2;
    static constexpr std::size_t kNameWidth = 25;
    static constexpr std::size_t kCodeWidth = 2;
    static constexpr std::size_t kUnusedWidth = 8;

    std::string key;         // offset 0
    std::string times_name;  // offset 2
    std::string times_code;  // offset 27
    std::string bibs_name;   // offset 29
    std::string bibs_code;   // offset 54
    std::string unused;      // offset 56, kept as it was
};

// Each field cut or blank padded to its width.
platform::KeyedFile::Record format_control_record(const ControlRecord& record);
ControlRecord parse_control_record(const platform::KeyedFile::Record& bytes);

// The record the timer adds when the file has none: blanks, key "I1", "10", "01".
ControlRecord new_results_record();

enum class ControlUpdate {
    NoControlFile,    // missing, empty or over 1 MiB: the timer never creates it
    NothingRecorded,  // slot 1 holds neither a bib nor a time
    Updated,
    Failed,  // opening, reading, adding, rewriting or closing failed
};

struct ControlUpdateOutcome {
    ControlUpdate result = ControlUpdate::NoControlFile;
    std::optional<platform::FileError> error;  // why it failed, when it did
};

// Names the results file in the "I1" record of `control_file`: the bibs half
// when slot 1 holds a bib, the times half when it holds a time. The other
// half keeps what it held.
ControlUpdateOutcome update_control_record(platform::FileSystem& fs,
                                           const std::filesystem::path& control_file,
                                           std::string_view results_name, bool slot_1_has_bib,
                                           bool slot_1_has_time);

}  // namespace talvorn::timer
