// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding what the terminal sends during a race: SGR mouse reports (a press
// and its release per click) and the space bar.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.hpp"
#include "screen/input_decoder.hpp"

namespace talvorn::bench {
namespace {

// The bytes the terminal's reader hands the decoder.
std::vector<std::uint8_t> race_input(int clicks) {
    std::vector<std::uint8_t> codes;
    auto bytes = [&codes](const std::string& text) {
        for (const char c : text) {
            codes.push_back(static_cast<std::uint8_t>(c));
        }
    };
    for (int i = 0; i < clicks; ++i) {
        const std::string place =
            std::to_string(1 + (i * 7) % 80) + ";" + std::to_string(1 + i % 25);
        bytes(" ");
        bytes("\x1b[<0;" + place + "M");
        bytes("\x1b[<0;" + place + "m");
    }
    return codes;
}

void BM_DecodeRaceInput(benchmark::State& state) {
    const std::vector<std::uint8_t> codes = race_input(1000);
    std::vector<screen::InputEvent> events;
    events.reserve(4000);
    std::size_t decoded = 0;
    for (auto _ : state) {
        screen::InputDecoder decoder;
        events.clear();
        std::int64_t stamp = 0;
        for (const std::uint8_t code : codes) {
            decoder.feed(code, ++stamp, events);
        }
        decoder.flush(events);
        decoded += events.size();
        benchmark::DoNotOptimize(events.data());
    }
    if (events.size() != 3000) {
        state.SkipWithError("the decoder lost events");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(decoded));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * codes.size()));
}
BENCHMARK(BM_DecodeRaceInput)->Apply(repeated_mean)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace talvorn::bench
