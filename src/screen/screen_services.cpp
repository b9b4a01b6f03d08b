// SPDX-License-Identifier: GPL-3.0-or-later
// The screen services' cells and described screens; the input stream, the
// mouse routines and field entry have files of their own.
#include "screen/screen_services.hpp"

#include <algorithm>

namespace talvorn::screen {

// Keeps the screen as cells in memory: writing, clearing and displaying change only cells_, and
// the terminal shows nothing new until refresh() presents the cells with the cursor. The input
// stream's pump() calls refresh() before it reads, so drawing appears when the program next turns
// to the terminal for input. The title and the bell bypass the cells and go out at once.
ScreenServices::ScreenServices(Terminal& terminal, const platform::Clock& clock)
    : terminal_(terminal), clock_(clock) {}

int ScreenServices::read_screen_chattrs(int line, int column, std::span<std::uint8_t> characters,
                                        std::span<std::uint8_t> attributes) const {
    cells_.read_run(line, column, characters, attributes);
    return 0;
}

int ScreenServices::write_screen_chattrs(int line, int column,
                                         std::span<const std::uint8_t> characters,
                                         std::span<const std::uint8_t> attributes) {
    cells_.write_run(line, column, characters, attributes);
    return 0;
}

void ScreenServices::clear_screen(int background_colour) {
    // The background sits in the attribute's high four bits and the foreground stays 0, so colour
    // 1 gives 0x10.
    cells_.clear(static_cast<Attribute>((background_colour & 0x0F) << 4));
}

void ScreenServices::display(const ScreenDescription& screen) {
    display_range(screen, 0, screen.size());
}

void ScreenServices::display_range(const ScreenDescription& screen, std::size_t first,
                                   std::size_t count) {
    const std::size_t end = std::min(screen.size(), first + count);
    for (std::size_t i = first; i < end; ++i) {
        const ItemPosition at = position_of(screen, i);
        // Described screens count from 1 and cells from 0. The index is that of the whole screen,
        // so a range that begins with a SameLine item still takes its line from the item before
        // the range.
        cells_.write_text(at.line - 1, at.column - 1, screen[i].value, screen[i].attribute);
    }
}

void ScreenServices::set_key_setting(int setting, char key_class, int first, int count) {
    key_settings_.apply(setting, key_class, first, count);
}

int ScreenServices::set_window_title(std::string_view title) {
    terminal_.set_title(title);
    return 0;
}

void ScreenServices::bell() {
    terminal_.bell();
}

void ScreenServices::trace_space(std::int64_t arrival_us, std::int64_t durable_us) {
    space_on_its_way_ = platform::SpaceStages{arrival_us, durable_us, clock_.monotonic_us(), 0, 0};
}

void ScreenServices::refresh() {
    if (!space_on_its_way_) {
        terminal_.present(cells_, cursor_);
        return;
    }
    platform::SpaceStages& stages = *space_on_its_way_;
    stages.drawn_us = clock_.monotonic_us();
    terminal_.present(cells_, cursor_);
    stages.written_us = clock_.monotonic_us();
    last_space_ = stages;
    space_on_its_way_.reset();
    terminal_.report_space(last_space_);
}

}  // namespace talvorn::screen
