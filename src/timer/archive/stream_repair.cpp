// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/archive/stream_repair.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace talvorn::timer {

namespace {

struct Entry {
    std::optional<ClockReading> time;
    std::optional<StreamBib> bib;
};

}  // namespace

bool repairs_anything(const StreamCheck& check) {
    if (check.more_than_slips) {
        return false;
    }
    for (const Finding& f : check.findings) {
        if (f.sure) {
            return true;
        }
    }
    return false;
}

std::vector<FinishSlot> repaired_places(const RaceStreams& streams, const StreamCheck& check) {
    std::vector<std::optional<SlipKind>> repair(check.steps.size());
    if (!check.more_than_slips) {
        for (const Finding& f : check.findings) {
            if (f.sure) {
                repair[static_cast<std::size_t>(f.step)] = f.kind;
            }
        }
    }
    // The two columns as they will stand: an entry left alone by a repair
    // not made stays in its own column, so the places after it pair as
    // recorded; a repair made puts a blank beside it or takes it out.
    std::vector<std::optional<ClockReading>> times;
    std::vector<std::optional<StreamBib>> bibs;
    for (std::size_t k = 0; k < check.steps.size(); ++k) {
        const AlignedStep& step = check.steps[k];
        const std::optional<SlipKind> made = repair[k];
        if (made == SlipKind::ExtraTime || made == SlipKind::ExtraBib) {
            continue;
        }
        const bool paired = step.time >= 0 && step.bib >= 0;
        if (step.time >= 0) {
            times.push_back(streams.times[static_cast<std::size_t>(step.time)].time);
            if (!paired && made) {
                bibs.emplace_back();
            }
        }
        if (step.bib >= 0) {
            bibs.push_back(streams.bibs[static_cast<std::size_t>(step.bib)]);
            if (!paired && made) {
                times.emplace_back();
            }
        }
    }
    std::vector<FinishSlot> places(std::max(times.size(), bibs.size()));
    for (std::size_t k = 0; k < places.size(); ++k) {
        FinishSlot& slot = places[k];
        if (k < times.size() && times[k]) {
            slot.minutes = static_cast<std::uint8_t>(times[k]->minutes);
            slot.seconds_tenths = static_cast<std::uint16_t>(times[k]->seconds_tenths);
        }
        if (k < bibs.size() && bibs[k]) {
            slot.bib = static_cast<std::uint16_t>(bibs[k]->bib);
            slot.cell = static_cast<std::uint16_t>(bibs[k]->cell);
        }
    }
    return places;
}

}  // namespace talvorn::timer
