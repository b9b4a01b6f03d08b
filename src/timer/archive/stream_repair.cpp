// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_repair.hpp"

#include <cstdint>
#include <optional>

namespace talvorn::timer {

// Builds the finish places by walking the aligned steps in order, after noting each finding's kind
// under the step it names. Steps marked extra are dropped, so later places move up; each other
// step yields one slot, and a side without an index keeps FinishSlot's defaults. The check must
// have been made from these same streams.
std::vector<FinishSlot> repaired_places(const RaceStreams& streams, const StreamCheck& check) {
    std::vector<std::optional<SlipKind>> repair(check.steps.size());
    for (const Finding& f : check.findings) {
        // f.step must be a valid index into check.steps; the default -1 would turn into a huge
        // one.
        repair[static_cast<std::size_t>(f.step)] = f.kind;
    }
    std::vector<FinishSlot> places;
    for (std::size_t k = 0; k < check.steps.size(); ++k) {
        const AlignedStep& step = check.steps[k];
        // A step without a finding holds an empty optional, which equals neither kind, so it is
        // kept.
        if (repair[k] == SlipKind::ExtraTime || repair[k] == SlipKind::ExtraBib) {
            continue;
        }
        FinishSlot slot;
        if (step.time >= 0) {
            const ClockReading t = streams.times[static_cast<std::size_t>(step.time)].time;
            slot.minutes = static_cast<std::uint8_t>(t.minutes);
            slot.seconds_tenths = static_cast<std::uint16_t>(t.seconds_tenths);
        }
        if (step.bib >= 0) {
            const StreamBib& b = streams.bibs[static_cast<std::size_t>(step.bib)];
            slot.bib = static_cast<std::uint16_t>(b.bib);
            slot.cell = static_cast<std::uint16_t>(b.cell);
        }
        places.push_back(slot);
    }
    return places;
}

}  // namespace talvorn::timer
