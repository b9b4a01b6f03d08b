// SPDX-License-Identifier: GPL-3.0-or-later
// The results file writer on any finish table: each line exactly 16
// characters in its fixed form (a value too wide keeps its low digits), one
// line per slot that holds anything, and the file exactly those lines, each
// ended by CR LF.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "memory_file_system.hpp"
#include "platform/line_sequential_file.hpp"
#include "timer/files/results_file.hpp"

using talvorn::fuzz::expect;
using talvorn::timer::FinishSlot;

namespace {

std::string digits(long value, int width) {
    std::string out = std::to_string(value);
    return std::string(static_cast<std::size_t>(width) - out.size(), '0') + out;
}

// The line as its layout describes it, computed apart from the writer.
std::string expected_line(const FinishSlot& slot) {
    return digits(slot.bib % 10000, 4) + "     " + digits(slot.minutes % 100, 2) + " " +
           digits(slot.seconds_tenths / 10 % 100, 2) + "." + digits(slot.seconds_tenths % 10, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    talvorn::fuzz::FuzzInput input(data, size);
    talvorn::timer::FinishTable table;
    std::vector<std::string> expected;
    for (int s = 1; s <= talvorn::timer::kSlotCount && input.left() >= 5; ++s) {
        FinishSlot& slot = table.slot(s);
        slot.minutes = input.byte();
        slot.seconds_tenths = input.u16();
        slot.bib = input.u16();
        const std::string line = talvorn::timer::results_line(slot);
        expect(line.size() == talvorn::timer::kResultsLineLength, "a results line not 16 long");
        if (line != expected_line(slot)) {
            talvorn::fuzz::broken("results line \"" + line + "\" for bib " +
                                  std::to_string(slot.bib) + ", " + std::to_string(slot.minutes) +
                                  " min, " + std::to_string(slot.seconds_tenths) + " s/10");
        }
        if (!slot.is_empty()) {
            expected.push_back(line);
        }
    }
    const std::vector<std::string> lines = talvorn::timer::results_lines(table);
    expect(lines == expected, "results_lines() is not one line per slot holding anything");

    talvorn::fuzz::MemoryFileSystem fs;
    const auto error = talvorn::platform::write_line_sequential_file(fs, "/mem/TALVORN.TXT", lines);
    expect(!error, "the results file could not be written to memory");
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + "\r\n";  // a results line never ends in a blank
    }
    expect(fs.files["/mem/TALVORN.TXT"] == bytes, "the file is not the lines, each with CR LF");
    expect(fs.files.size() == 1 && fs.open_handles() == 0, "the writer left something behind");
    return 0;
}
