// SPDX-License-Identifier: GPL-3.0-or-later
// Field entry (ScreenServices::accept) on the headless terminal with any
// events: keys of every kind, mouse events of any type anywhere, resizes and
// clock advances. The entry may edit only its field, keep it to its length
// and its kind of characters, and end with a status the key settings allow.

#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "platform/clock.hpp"
#include "screen/headless_terminal.hpp"
#include "screen/screen_services.hpp"

using talvorn::fuzz::expect;
namespace screen = talvorn::screen;

namespace {

// Runs one field entry per fuzzer input and checks what it leaves behind. The first bytes choose
// the kind, place and length of the field and its options; the rest become terminal events through
// script and key_from. The script is queued in full before accept is called, since accept reads
// its events from the terminal, and its closing Enter must end the entry. Afterwards the value,
// the returned status and the whole screen are compared with the settings and with a copy of the
// screen taken beforehand.
screen::KeyInput key_from(talvorn::fuzz::FuzzInput& input) {
    const int kind = input.in(0, 17);
    screen::KeyInput key;
    if (kind == 0) {
        key.name = screen::KeyName::Function;
        key.number = static_cast<std::uint8_t>(input.in(1, 12));
    } else if (kind <= static_cast<int>(screen::KeyName::Backspace)) {
        // The cast relies on the names up to Backspace having consecutive values. Kinds above it
        // leave the name at its default.
        key.name = static_cast<screen::KeyName>(kind);
    }
    key.character = input.byte();  // for Character, and noise for the rest
    return key;
}

// Script steps from the fuzzer's bytes, ended by Enter so that the entry ends.
void script(screen::HeadlessTerminal& terminal, talvorn::fuzz::FuzzInput& input) {
    while (!input.empty()) {
        // Three of the eight numbers lead to a key, so keys are the most frequent step.
        switch (input.in(0, 7)) {
            case 0:
            case 1:
            case 2:
                terminal.key(key_from(input));
                break;
            case 3:
                terminal.type(input.bytes(input.in(1, 6)));
                break;
            case 4: {
                const auto type = static_cast<std::uint16_t>(input.byte() & 0x0F);
                // Drawn in a statement of its own: C++ does not fix the order in which arguments
                // are evaluated, and two draws in one call could make the same input mean
                // different events under another compiler. The ranges reach beyond the 25 by 80
                // screen on purpose.
                const int line = input.in(0, 30);
                terminal.mouse(type, line, input.in(0, 90));
                break;
            }
            case 5: {
                const int line = input.in(1, 25);
                terminal.click(line, input.in(1, 80), input.in(1, 3));
                break;
            }
            case 6:
                terminal.resize();
                break;
            default:
                // The byte becomes whole milliseconds, 0 to 255.
                terminal.advance_us(input.byte() * 1000);
                break;
        }
    }
    terminal.enter();
}

// Says whether a status is one the entry may end with: a normal end with code 0 or 1, a function
// key that is enabled, or an editing key whose mode is not Ignored. Other key classes are refused.
bool field_done_status(const screen::KeyRecord& status, const screen::KeySettings& settings) {
    switch (status.key_class) {
        case screen::kNormalEnd:
            return status.code == 0 || status.code == 1;
        case screen::kFunctionKey:
            return settings.function_key_enabled(status.code);
        case screen::kEditingKey:
            return settings.editing_key_mode(status.code) != screen::EditingKeyMode::Ignored;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    talvorn::fuzz::FuzzInput input(data, size);
    const bool numeric = (input.byte() & 1) != 0;
    const int line = input.in(1, 25);
    const int column = input.in(1, 80);
    // Keeps the field within its line: from column 75 at most 6 cells fit, 75 to 80, and from
    // column 80 just one.
    const int length = input.in(1, std::min(20, 81 - column));
    // One byte carries four independent options in its low bits; 5, for example, sets
    // end_when_full and space_filter.
    const std::uint8_t flags = input.byte();
    const bool end_when_full = (flags & 1) != 0;
    const bool mouse = (flags & 2) != 0;
    const bool space_filter = (flags & 4) != 0;
    const bool ascii_only = (flags & 8) != 0;

    talvorn::platform::ManualClock clock;
    screen::HeadlessTerminal terminal(clock);
    screen::ScreenServices services(terminal, clock);
    terminal.start();
    services.set_mouse_support(true);
    if (mouse) {
        screen::MouseHandle handle = 0;
        std::uint16_t buttons = 0;
        services.init_mouse(handle, buttons);
    }
    if (space_filter) {
        // As under a pop-up over the timing screen: spaces go elsewhere.
        services.set_input_filter([](const screen::InputEvent& e) { return screen::is_space(e); });
    }
    // Every cell different, so that a stray write shows.
    for (int l = 0; l < screen::kScreenLines; ++l) {
        for (int c = 0; c < screen::kScreenColumns; ++c) {
            services.cells().at(l, c) =
                screen::Cell{static_cast<std::uint8_t>(l * 7 + c), static_cast<std::uint8_t>(c)};
        }
    }
    // A copy, taken after the pattern is drawn and before the entry can touch the screen.
    const screen::CellBuffer before = services.cells();

    screen::ScreenDescription items{
        numeric ? screen::numeric_field(line, column, length, screen::kBlackOnLightRed)
                : screen::alphanumeric_field(line, column, length, screen::kBlackOnLightRed)};
    for (int i = 0; i < length; ++i) {
        // The field starts full of characters its kind allows, so a bad one found later came from
        // the entry. A numeric field of 12 starts as 012345678901.
        items[0].value[static_cast<std::size_t>(i)] =
            numeric ? static_cast<char>('0' + i % 10) : static_cast<char>('a' + i % 26);
    }
    script(terminal, input);

    screen::KeyRecord status;
    try {
        status = services.accept(
            items, screen::EntryOptions{.end_when_full = end_when_full, .ascii_only = ascii_only});
    } catch (const screen::ScriptExhausted&) {
        // The script ran out, so accept was still asking for events after the final Enter.
        talvorn::fuzz::broken("the entry went on past Enter");
    }

    const std::string& value = items[0].value;
    expect(static_cast<int>(value.size()) == length, "the field changed its length");
    for (const char ch : value) {
        // Unsigned, because a plain char may be negative above 127 and would fail the range tests.
        const auto u = static_cast<unsigned char>(ch);
        if (numeric) {
            // Spaces are allowed because a numeric field may have blank cells.
            expect((u >= '0' && u <= '9') || u == ' ', "a numeric field took a non-digit");
        } else {
            // Names keep code page 437 letters above 127, but never 255 (a
            // no-break space); file names keep plain ASCII.
            const bool printable = (u >= 32 && u < 127) || (!ascii_only && u >= 128 && u < 255);
            expect(printable, "a name field took a character that is not printable");
        }
    }
    expect(field_done_status(status, services.key_settings()),
           "the entry ended with a status the key settings do not give");
    expect(status == services.entry_status(), "entry_status() differs from the status returned");
    // Nothing outside the field was drawn on.
    for (int l = 0; l < screen::kScreenLines; ++l) {
        for (int c = 0; c < screen::kScreenColumns; ++c) {
            const screen::Cell& now = services.cells().at(l, c);
            const bool in_field = l == line - 1 && c >= column - 1 && c < column - 1 + length;
            if (!in_field && now != before.at(l, c)) {
                talvorn::fuzz::broken("a cell outside the field changed at line " +
                                      std::to_string(l + 1) + ", column " + std::to_string(c + 1));
            }
            // Column 9 in that example maps to index 9 - 10 + 1 = 0. Inside the field just the
            // character is compared, while outside it the whole cell must be unchanged.
            if (in_field && now.character != static_cast<std::uint8_t>(
                                                 value[static_cast<std::size_t>(c - column + 1)])) {
                talvorn::fuzz::broken("the field on screen differs from its value");
            }
        }
    }
    return 0;
}
