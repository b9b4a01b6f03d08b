// SPDX-License-Identifier: GPL-3.0-or-later
// The control record update on any "TVCTL.DAT": whatever the file holds, the
// update may change only the first whole record keyed "I1" (or add one at
// the end of a file of whole records), and never the rest of the file.

#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "memory_file_system.hpp"
#include "platform/keyed_file.hpp"
#include "timer/files/control_record.hpp"

using talvorn::fuzz::expect;
using talvorn::platform::KeyedFile;
using talvorn::timer::ControlUpdate;

namespace {

// Splits the input in a fixed order into a flag byte, a name, a two-byte key and the control
// file's starting bytes, then runs one update on an in-memory file system. The result is compared
// with what the helpers below work out from the same bytes, so they are a second model of the
// update and must change along with it. Runs with an empty file or with neither flag set end
// early; the others reopen the file and look up the key.
constexpr std::size_t kRecord = KeyedFile::kRecordLength;
const std::string kPath = "/mem/TVCTL.DAT";

// Cuts or pads with blanks to exactly the width, so a replace at a fixed offset never moves what
// follows: a 30-byte name loses its last five in a 25-wide field, and an empty name becomes 25
// blanks.
std::string fit(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}

// Offset of the first whole record with the key, or npos.
std::size_t first_record(const std::string& file, const std::string& key) {
    // Adding to the offset, rather than subtracting from the size, keeps the unsigned arithmetic
    // from wrapping on a file shorter than one record. A key in a partial tail is not found.
    for (std::size_t at = 0; at + kRecord <= file.size(); at += kRecord) {
        if (file.compare(at, 2, key) == 0) {
            return at;
        }
    }
    return std::string::npos;
}

// The record as the update must leave it.
std::string updated(std::string record, const std::string& name, bool bib, bool time) {
    // The time half takes offsets 2 to 28 and the bib half 29 to 55, each a name followed by a
    // two-character mark; a half whose flag is off keeps its old bytes.
    if (time) {
        record.replace(2, 25, fit(name, 25));
        record.replace(27, 2, "10");
    }
    if (bib) {
        record.replace(29, 25, fit(name, 25));
        record.replace(54, 2, "01");
    }
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    talvorn::fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.byte();
    const bool bib = (flags & 1) != 0;
    const bool time = (flags & 2) != 0;
    const std::string name = input.bytes(input.in(0, 30));
    const std::string key = input.bytes(2);
    const std::string before = input.rest();

    talvorn::fuzz::MemoryFileSystem fs;
    fs.files[kPath] = before;
    const auto outcome = talvorn::timer::update_control_record(fs, kPath, name, bib, time);
    const std::string& after = fs.files[kPath];
    expect(fs.open_handles() == 0, "the update left the control file open");
    expect(fs.files.size() == 1, "the update left another file behind");

    // Tested before the flags: an empty file must give NoControlFile even when neither flag is
    // set.
    if (before.empty()) {
        expect(outcome.result == ControlUpdate::NoControlFile, "an empty control file was used");
        expect(after.empty(), "an empty control file was written");
        return 0;
    }
    if (!bib && !time) {
        expect(outcome.result == ControlUpdate::NothingRecorded, "nothing recorded, yet updated");
        expect(after == before, "nothing recorded, yet the control file changed");
        return 0;
    }
    // A whole I1 record is updated in place even when the file ends in a broken tail; the tail
    // then falls under the comparison of what follows the record.
    const std::size_t i1 = first_record(before, "I1");
    if (i1 != std::string::npos) {
        expect(outcome.result == ControlUpdate::Updated, "the I1 record was there but not updated");
        expect(after.size() == before.size(), "the file changed size though I1 was there");
        expect(after.compare(0, i1, before, 0, i1) == 0, "a record before I1 changed");
        expect(after.compare(i1 + kRecord, std::string::npos, before, i1 + kRecord) == 0,
               "a record after I1 changed");
        expect(after.substr(i1, kRecord) == updated(before.substr(i1, kRecord), name, bib, time),
               "the I1 record is not as the update should leave it");
    } else if (before.size() % kRecord != 0) {
        expect(outcome.result == ControlUpdate::Failed, "a record added after a broken tail");
        expect(after == before, "a file with a broken tail was changed");
    } else {
        expect(outcome.result == ControlUpdate::Updated, "no I1 record, and none added");
        expect(after.size() == before.size() + kRecord, "not exactly one record added");
        expect(after.compare(0, before.size(), before) == 0,
               "the records before the new one changed");
        // A new record starts with both marks set, so a time-only update adds one with the name at
        // 2, blanks at 29 and still "01" at 54.
        std::string fresh = "I1" + std::string(kRecord - 2, ' ');
        fresh.replace(27, 2, "10");
        fresh.replace(54, 2, "01");
        expect(after.substr(before.size()) == updated(fresh, name, bib, time),
               "the added I1 record is not as it should be");
    }

    // A read by any key finds the first whole record with it, as a scan would.
    KeyedFile file(fs);
    expect(file.open_io(kPath).ok(), "the control file cannot be opened again");
    KeyedFile::Record record{};
    const auto status = file.read(key, record);
    std::string padded_key = key;
    padded_key.resize(2, ' ');
    // Searches the contents after the update, so the key "I1" also finds a record just added.
    const std::size_t found = first_record(after, padded_key);
    if (found == std::string::npos) {
        expect(!status.ok(), "a record read by a key that no whole record has");
    } else {
        expect(status.ok(), "the record with the key was not found");
        expect(std::string(record.data(), kRecord) == after.substr(found, kRecord),
               "a read gave another record than the first with its key");
    }
    file.close();
    expect(fs.files[kPath] == after, "reading the control file changed it");
    return 0;
}
