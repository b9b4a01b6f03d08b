// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/terminfo.hpp"

// Turns the current terminal's description into owned strings and key sequences. The title start
// and the key table both go through terminfo_string, so a capability the terminal lacks reaches
// them as an empty string.
#define NCURSES_NOMACROS 1
// Both defines must come before curses.h, which reads them while it is included.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <array>
#include <cstdint>

namespace talvorn::screen {

namespace {

KeyInput named_key(KeyName name) {
    return KeyInput{name, 0, 0};
}

KeyInput character_key(char c) {
    return KeyInput{KeyName::Character, static_cast<std::uint8_t>(c), 0};
}

}  // namespace

std::string terminfo_string(const char* capability) {
    const char* value = tigetstr(capability);
    // tigetstr returns null for an absent capability and -1 for a name that is no string
    // capability; neither may be made into a std::string.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

std::string terminfo_title_start() {
    std::string start = terminfo_string("tsl");
    if (!start.empty()) {
        // tsl takes the status line's column; the title starts at 0.
        if (const char* expanded = tiparm(start.c_str(), 0)) {
            start = expanded;
        }
    }
    return start;
}

std::vector<KeySequence> terminfo_key_sequences() {
    struct Named {
        const char* capability;
        KeyInput key;
    };
    // Several capabilities may give one key: khome and kfnd both mean Home. The keypad's corners
    // and centre come in as their digits.
    std::vector<Named> names = {
        {"kcuu1", named_key(KeyName::Up)},
        {"kcud1", named_key(KeyName::Down)},
        {"kcub1", named_key(KeyName::Left)},
        {"kcuf1", named_key(KeyName::Right)},
        {"khome", named_key(KeyName::Home)},
        {"kend", named_key(KeyName::End)},
        {"kfnd", named_key(KeyName::Home)},
        {"kslt", named_key(KeyName::End)},
        {"kpp", named_key(KeyName::PageUp)},
        {"knp", named_key(KeyName::PageDown)},
        {"kich1", named_key(KeyName::Insert)},
        {"kdch1", named_key(KeyName::Delete)},
        {"kcbt", named_key(KeyName::BackTab)},
        {"kent", named_key(KeyName::Enter)},
        {"kbs", named_key(KeyName::Backspace)},
        {"ka1", character_key('7')},
        {"ka3", character_key('9')},
        {"kb2", character_key('5')},
        {"kc1", character_key('1')},
        {"kc3", character_key('3')},
    };
    static constexpr std::array<const char*, 12> kFunctionKeys = {
        "kf1", "kf2", "kf3", "kf4", "kf5", "kf6", "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"};
    for (std::size_t i = 0; i < kFunctionKeys.size(); ++i) {
        // Index 0 is kf1, so i + 1 is the number on the key, up to 12.
        names.push_back(
            {kFunctionKeys[i], KeyInput{KeyName::Function, 0, static_cast<std::uint8_t>(i + 1)}});
    }
    std::vector<KeySequence> keys;
    for (const Named& n : names) {
        std::string bytes = terminfo_string(n.capability);
        // Drops absent capabilities and single bytes, such as a kbs of 0x7F, along with sequences
        // that do not start with ESC.
        if (bytes.size() >= 2 && bytes[0] == '\x1b') {
            keys.push_back(KeySequence{std::move(bytes), n.key});
        }
    }
    return keys;
}

}  // namespace talvorn::screen
