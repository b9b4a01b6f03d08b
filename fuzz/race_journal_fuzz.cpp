// SPDX-License-Identifier: GPL-3.0-or-later
// The race journal reader on any text: it never reads outside the table, a
// race it offers has both halves as gap-free runs within the 999 slots, and
// the lines it keeps for the next journal read back to the same race.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"
#include "timer/journal/journal_encoding.hpp"
#include "timer/journal/journal_reading.hpp"

using talvorn::fuzz::expect;

namespace {

void expect_runs(const talvorn::timer::FinishTable& table) {
    using talvorn::timer::kSlotCount;
    expect(table.next_time_slot >= 1 && table.next_time_slot <= kSlotCount + 1, "time slot range");
    expect(table.next_bib_slot >= 1 && table.next_bib_slot <= kSlotCount + 1, "bib slot range");
    for (int s = 1; s <= kSlotCount; ++s) {
        expect(table.slot(s).has_time() == (s < table.next_time_slot), "times gap-free");
        expect(table.slot(s).has_bib() == (s < table.next_bib_slot), "bibs gap-free");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto race = talvorn::timer::replay_journal(text);
    if (!race) {
        return 0;
    }
    expect_runs(race->table);
    std::string again = talvorn::timer::journal_header_line() + "\n";
    for (const std::string& line : race->lines) {
        again += line + "\n";
    }
    const auto replayed = talvorn::timer::replay_journal(again);
    expect(replayed.has_value(), "the kept lines hold a race");
    auto a = race->table;
    auto b = replayed->table;
    a.grid_page = b.grid_page = 1;
    expect(a == b, "the kept lines replay to the same race");
    return 0;
}
