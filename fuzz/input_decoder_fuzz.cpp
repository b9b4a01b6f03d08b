// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard and mouse decoder on any input: bytes as the terminal's
// reader hands them over, each at a time the input chooses.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"
#include "screen/input_decoder.hpp"

using talvorn::fuzz::expect;
using talvorn::screen::InputDecoder;
using talvorn::screen::InputEvent;
using talvorn::screen::InputKind;
using talvorn::screen::KeyName;

namespace {

void check(const InputEvent& event, std::int64_t now) {
    expect(event.kind == InputKind::Key || event.kind == InputKind::Mouse,
           "the decoder made an event that is neither key nor mouse");
    expect(event.stamp_us >= 0 && event.stamp_us <= now, "an event stamped after its input");
    if (event.kind == InputKind::Mouse) {
        const auto& m = event.mouse;
        expect((m.type & ~0x0F) == 0, "mouse type with bits beyond movement and three buttons");
        expect(m.line >= 0 && m.column >= 0, "a mouse report left of or above the screen");
        expect(m.line < 25 && m.column < 80, "a mouse position beyond the 80 x 25 cells");
        return;
    }
    expect(event.key.name <= KeyName::Backspace, "a key name out of range");
    if (event.key.name == KeyName::Function) {
        expect(event.key.number >= 1 && event.key.number <= 12, "a function key beyond F1-F12");
    }
}

}  // namespace

// An old-style mouse report, whatever its three bytes (each at least 32, as
// a terminal sends them), is never a key: a click must not type or record.
void check_x10_report(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return;
    }
    InputDecoder decoder;
    std::vector<InputEvent> events;
    for (const char c : std::string_view("\x1b[M")) {
        decoder.feed(static_cast<std::uint8_t>(c), 0, events);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        decoder.feed(static_cast<std::uint8_t>(data[i] < 32 ? data[i] + 32 : data[i]), 0, events);
    }
    decoder.flush(events);
    for (const InputEvent& event : events) {
        expect(event.kind == InputKind::Mouse, "an X10 mouse report gave a key");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_x10_report(data, size);
    talvorn::fuzz::FuzzInput input(data, size);
    // A few of the terminal's own sequences, as a description might name them.
    InputDecoder decoder({{"\x1b[[A", {KeyName::Function, 0, 1}},
                          {"\x1b[[B", {KeyName::Function, 0, 2}},
                          {"\x1bOw", {KeyName::Character, '7', 0}}});
    std::vector<InputEvent> events;
    std::int64_t now = 0;
    std::size_t checked = 0;
    while (!input.empty()) {
        // Each byte is preceded by the time since the last, in milliseconds
        // (0-63), so that lone escapes and sequences cut by time are reached.
        const int gap = input.byte();
        now += (gap & 0x3F) * 1000 + 1;
        if ((gap & 0x40) != 0) {
            decoder.expire(now, events);
        }
        decoder.feed(static_cast<std::uint8_t>(input.byte()), now, events);
        for (; checked < events.size(); ++checked) {
            check(events[checked], now);
        }
        if (const auto deadline = decoder.deadline_us()) {
            expect(*deadline > now - 1'000'000, "a deadline far in the past");
        }
    }
    decoder.flush(events);
    for (; checked < events.size(); ++checked) {
        check(events[checked], now);
    }
    expect(!decoder.deadline_us().has_value(), "the decoder still waits after a flush");
    expect((decoder.buttons_held() & ~0x0E) == 0, "held buttons beyond the three");
    return 0;
}
