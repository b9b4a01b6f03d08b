// The keyboard and SGR mouse decoder on any input: bytes as the terminal
// backend hands them over, with 0xFE standing for the start of a mouse
// report (the key code the backend binds "ESC [ <" to) and 0xFF plus one
// byte for a curses key code.

#include <cstdint>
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
        expect(m.line < 99'999 && m.column < 99'999, "a mouse position of more than five digits");
        return;
    }
    expect(event.key.name <= KeyName::Backspace, "a key name out of range");
    if (event.key.name == KeyName::Function) {
        expect(event.key.number >= 1 && event.key.number <= 12, "a function key beyond F1-F12");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    talvorn::fuzz::FuzzInput input(data, size);
    InputDecoder decoder;
    std::vector<InputEvent> events;
    std::int64_t now = 0;
    std::size_t checked = 0;
    while (!input.empty()) {
        const int b = input.byte();
        int code = b;
        if (b == 0xFE) {
            code = talvorn::screen::curses_key::kMouseReport;
        } else if (b == 0xFF) {
            const int low = input.byte();
            code = 0400 + low + 256 * (input.byte() & 1);  // the curses key codes
        }
        decoder.feed(code, ++now, events);
        for (; checked < events.size(); ++checked) {
            check(events[checked], now);
        }
    }
    decoder.flush(events);
    for (; checked < events.size(); ++checked) {
        check(events[checked], now);
    }
    expect(!decoder.awaiting_rest(), "the decoder still waits for the rest after a flush");
    expect((decoder.buttons_held() & ~0x0E) == 0, "held buttons beyond the three");
    return 0;
}
