// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/files/control_record.hpp"

#include <algorithm>

#include "platform/file_routines.hpp"

namespace talvorn::timer {

namespace {

using platform::FileStatus;
using platform::KeyedFile;

// Converts the fixed-width "I1" record between named fields and raw bytes, and updates it in the
// control file. format_control_record and parse_control_record walk the same widths in the same
// order, so they must change together. update_control_record opens the file, reads the record or
// adds it when absent, changes the halves that slot 1 calls for, then rewrites and closes; a step
// that fails ends the update through failed. fit cuts or blank pads a text to its exact stored
// width.
std::string fit(std::string_view text, std::size_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

// Returns the position just past the field, so calls can be chained without offsets. The caller
// must provide `width` bytes of room.
char* put(char* at, std::string_view text, std::size_t width) {
    const std::string field = fit(text, width);
    return std::copy(field.begin(), field.end(), at);
}

// An error recorded by the file object itself takes precedence; a message is built from the step's
// name and the status only when there is none.
ControlUpdateOutcome failed(const KeyedFile& file, const FileStatus& status, const char* what,
                            const std::filesystem::path& path) {
    if (file.error()) {
        return {ControlUpdate::Failed, file.error()};
    }
    return {ControlUpdate::Failed, platform::FileError{std::string(what) + " (status " +
                                                           std::string(status.code()) + ") in",
                                                       path.string(), status.error_number()}};
}

}  // namespace

// The widths add up to 2 + 25 + 2 + 25 + 2 + 8 = 64 bytes, which the record must have room for.
KeyedFile::Record format_control_record(const ControlRecord& record) {
    KeyedFile::Record bytes;
    char* at = bytes.data();
    at = put(at, record.key, ControlRecord::kKeyWidth);
    at = put(at, record.times_name, ControlRecord::kNameWidth);
    at = put(at, record.times_code, ControlRecord::kCodeWidth);
    at = put(at, record.bibs_name, ControlRecord::kNameWidth);
    at = put(at, record.bibs_code, ControlRecord::kCodeWidth);
    put(at, record.unused, ControlRecord::kUnusedWidth);
    return bytes;
}

ControlRecord parse_control_record(const KeyedFile::Record& bytes) {
    std::size_t at = 0;
    // Each call moves `at` on by its width, so the order of the calls below sets every field's
    // offset.
    auto take = [&](std::size_t width) {
        std::string field(bytes.data() + at, width);
        at += width;
        return field;
    };
    ControlRecord record;
    record.key = take(ControlRecord::kKeyWidth);
    record.times_name = take(ControlRecord::kNameWidth);
    record.times_code = take(ControlRecord::kCodeWidth);
    record.bibs_name = take(ControlRecord::kNameWidth);
    record.bibs_code = take(ControlRecord::kCodeWidth);
    record.unused = take(ControlRecord::kUnusedWidth);
    return record;
}

ControlRecord new_results_record() {
    ControlRecord record;
    record.key = std::string(kResultsRecordKey);
    record.times_code = std::string(kTimesCode);
    record.bibs_code = std::string(kBibsCode);
    // The round trip pads the unset fields with blanks to their stored widths, as in a record read
    // from a file.
    return parse_control_record(format_control_record(record));
}

ControlUpdateOutcome update_control_record(platform::FileSystem& fs,
                                           const std::filesystem::path& control_file,
                                           std::string_view results_name, bool slot_1_has_bib,
                                           bool slot_1_has_time) {
    // An empty file is left alone, and so is one far beyond any control file's
    // size: every save would scan it, and a sparse one could stall a save for seconds.
    const std::uint64_t size = platform::check_file_exist(fs, control_file).size;
    // A file of exactly 1,048,576 bytes is still updated; only a larger one is passed over.
    if (size == 0 || size > kControlFileSizeLimit) {
        return {ControlUpdate::NoControlFile, std::nullopt};
    }
    if (!slot_1_has_bib && !slot_1_has_time) {
        return {ControlUpdate::NothingRecorded, std::nullopt};
    }

    KeyedFile file(fs);
    if (FileStatus opened = file.open_io(control_file); !opened.ok()) {
        return failed(file, opened, "open", control_file);
    }
    KeyedFile::Record bytes{};
    FileStatus status = file.read(kResultsRecordKey, bytes);
    if (status.first() == '2') {
        // No "I1" record yet: add one and read it back. One try only, so a
        // file that cannot take the record (full disk, broken tail) ends the update.
        if (FileStatus added = file.write(format_control_record(new_results_record()));
            !added.ok()) {
            return failed(file, added, "add the \"I1\" record", control_file);
        }
        status = file.read(kResultsRecordKey, bytes);
    }
    if (!status.ok()) {
        return failed(file, status, "read the \"I1\" record", control_file);
    }

    // The whole record is parsed so that the half not changed below, and the unused bytes, are
    // written back as they were read.
    ControlRecord record = parse_control_record(bytes);
    if (slot_1_has_bib) {
        record.bibs_code = std::string(kBibsCode);
        // "RESULTS.TXT" has 11 characters and gains 14 blanks; a name longer than 25 is cut.
        record.bibs_name = fit(results_name, ControlRecord::kNameWidth);
    }
    if (slot_1_has_time) {
        record.times_code = std::string(kTimesCode);
        record.times_name = fit(results_name, ControlRecord::kNameWidth);
    }
    if (FileStatus rewritten = file.rewrite(format_control_record(record)); !rewritten.ok()) {
        return failed(file, rewritten, "rewrite the \"I1\" record", control_file);
    }
    // Closing can fail too, so Updated is reported only after it has succeeded.
    if (FileStatus closed = file.close(); !closed.ok()) {
        return failed(file, closed, "close", control_file);
    }
    return {ControlUpdate::Updated, std::nullopt};
}

}  // namespace talvorn::timer
