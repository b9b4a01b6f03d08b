// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/destination_chooser.hpp"

#include <algorithm>

#include "platform/text_helpers.hpp"
#include "popups/saved_area.hpp"
#include "screen/attribute.hpp"
#include "screen/cp437.hpp"

namespace talvorn::print {

namespace {

using platform::repeat_text;
using platform::spaces;
using screen::kBlackOnLightRed;
using screen::kDarkGreyOnGreen;
using screen::KeyRecord;
using screen::ScreenDescription;
using screen::text_item;

// Lets the operator pick a destination from a scrolling list drawn over the screen. run saves the
// cells beneath, then loops: table builds the rows from highlighted_ and top_, the screen displays
// them and one entry is read. Cursor keys go through move_to, which changes only those two
// indexes, and the next turn redraws the list. A choice or Escape ends the loop, and the saved
// cells are written back.
constexpr std::string_view kTitle = " Select Printer ";

// A name cut or padded to the width of a row, in code page 437.
std::string row_text(const std::string& name, int width) {
    // Converted before it is cut: in code page 437 one byte is one cell, while a cut in UTF-8
    // could split a character and would miscount the width.
    std::string cp437 = screen::cp437_from_utf8(name);
    cp437.resize(static_cast<std::size_t>(width), ' ');
    return cp437;
}

}  // namespace

// rows_ reads the size of destinations_ after the move into it, so destinations_ must stay
// declared first. Five names give 5 rows, thirty give 12.
DestinationPicker::DestinationPicker(screen::ScreenServices& screen,
                                     std::vector<std::string> destinations)
    : screen_(screen),
      destinations_(std::move(destinations)),
      rows_(std::min<int>(kMostRows, static_cast<int>(destinations_.size()))) {}

// top + rows_ must not pass the end of the list, since the names are indexed without a check;
// move_to keeps top_ within that limit.
screen::ScreenTable<std::size_t> DestinationPicker::table(std::size_t highlighted,
                                                          std::size_t top) const {
    // The right side takes the odd cell: 51 - 2 - 16 leaves 33, so 16 dashes go left of the title
    // and 17 right.
    const int left = (kWidth - 2 - static_cast<int>(kTitle.size())) / 2;
    const int right = kWidth - 2 - static_cast<int>(kTitle.size()) - left;
    screen::ScreenTable<std::size_t> list;
    list.add(text_item(
        kTopLine, kFirstColumn,
        "┌" + repeat_text("─", left) + std::string(kTitle) + repeat_text("─", right) + "┐",
        kDarkGreyOnGreen));
    list.add(
        text_item(kTopLine + 1, kFirstColumn, "│" + spaces(kWidth - 2) + "│", kDarkGreyOnGreen));
    for (int row = 0; row < rows_; ++row) {
        const std::size_t index = top + static_cast<std::size_t>(row);
        const int line = kFirstRowLine + row;
        list.add(text_item(line, kFirstColumn, "│ ", kDarkGreyOnGreen));
        screen::ScreenItem name = text_item(
            line, kNameColumn, "", index == highlighted ? kBlackOnLightRed : kDarkGreyOnGreen);
        // These bytes are already in code page 437, so they go straight into the value instead of
        // through text_item.
        name.value = row_text(destinations_[index], kNameWidth);
        // The click area is columns 16 to 64, between the frame's sides at 15 and 65, so the
        // blanks beside a name and the arrow cell select it too.
        list.add_target(name, index,
                        screen::Region{line, line, kFirstColumn + 1, kFirstColumn + kWidth - 2});
        // Arrows tell that the list goes on above or below.
        std::string edge = " │";
        // With 30 names and top at 5, row 0 gets the up arrow, and row 11 holds index 16, so it
        // gets the down arrow. The two never compete for one row, as a one-row list has a single
        // name.
        if (row == 0 && top > 0) {
            edge = "↑│";
        } else if (row == rows_ - 1 && index + 1 < destinations_.size()) {
            edge = "↓│";
        }
        list.add(text_item(line, kNameColumn + kNameWidth, edge, kDarkGreyOnGreen));
    }
    list.add(text_item(kFirstRowLine + rows_, kFirstColumn, "│" + spaces(kWidth - 2) + "│",
                       kDarkGreyOnGreen));
    list.add(text_item(bottom_line(), kFirstColumn, "└" + repeat_text("─", kWidth - 2) + "┘",
                       kDarkGreyOnGreen));
    return list;
}

std::optional<std::string> DestinationPicker::run() {
    // The code below needs at least one name: Enter indexes the list, and move_to clamps to its
    // size less one.
    if (destinations_.empty()) {
        return std::nullopt;
    }
    popups::SavedArea saved(kTopLine, bottom_line(), kFirstColumn, kWidth);
    saved.save(screen_);
    // Where the list waits for a key or a click: one cell of the frame, so only the cursor shows.
    ScreenDescription wait{
        screen::alphanumeric_field(kTopLine + 1, kFirstColumn + kWidth / 2, 1, kDarkGreyOnGreen)};
    std::optional<std::string> picked;
    bool done = false;
    while (!done) {
        // Kept for the whole turn, so that a click is matched against the rows that were on
        // display when it was made.
        const screen::ScreenTable<std::size_t> shown = table(highlighted_, top_);
        screen_.display(shown.items());
        wait[0].value.assign(1, ' ');
        const KeyRecord status = screen_.accept(wait, screen::EntryOptions{.end_when_full = true});
        // Signed, so that a step up from the first name gives -1, which move_to clamps to 0,
        // instead of wrapping round.
        const auto here = static_cast<std::ptrdiff_t>(highlighted_);
        if (status == KeyRecord{screen::kNormalEnd, 0}) {
            picked = destinations_[highlighted_];
            done = true;
        } else if (status == KeyRecord{screen::kFunctionKey, screen::kEscapeKey}) {
            done = true;
        } else if (status == KeyRecord{screen::kEditingKey, screen::kEditUp}) {
            move_to(here - 1);
        } else if (status == KeyRecord{screen::kEditingKey, screen::kEditDown}) {
            move_to(here + 1);
        } else if (status == KeyRecord{screen::kEditingKey, screen::kEditPageUp}) {
            move_to(here - rows_);
        } else if (status == KeyRecord{screen::kEditingKey, screen::kEditPageDown}) {
            move_to(here + rows_);
        } else if (status == KeyRecord{screen::kEditingKey, screen::kEditHome}) {
            move_to(0);
        } else if (status == KeyRecord{screen::kEditingKey, screen::kEditEnd}) {
            move_to(static_cast<std::ptrdiff_t>(destinations_.size()) - 1);
        } else if (status == KeyRecord{screen::kEditingKey, screen::kEditMouseClick}) {
            const screen::MousePosition at = screen_.last_mouse_event_position();
            // Mouse positions count from 0, table positions from 1. A click outside the names
            // yields no index and the list stays open.
            if (const auto index = shown.target_at(at.row + 1, at.column + 1)) {
                picked = destinations_[*index];
                done = true;
            }
        }
    }
    saved.restore(screen_);
    return picked;
}

// Clamps the index, then scrolls by the least that brings it into view. With 12 rows and top_ at
// 0, index 12 moves top_ to 1; going back to index 0 moves it to 0 again.
void DestinationPicker::move_to(std::ptrdiff_t index) {
    const auto last = static_cast<std::ptrdiff_t>(destinations_.size()) - 1;
    highlighted_ = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(index, 0, last));
    const auto rows = static_cast<std::size_t>(rows_);
    if (highlighted_ < top_) {
        top_ = highlighted_;
    } else if (highlighted_ >= top_ + rows) {
        top_ = highlighted_ + 1 - rows;
    }
}

std::optional<std::string> choose_destination(screen::ScreenServices& screen,
                                              const std::vector<std::string>& destinations) {
    return DestinationPicker(screen, destinations).run();
}

platform::DestinationChooser make_screen_destination_chooser(screen::ScreenServices& screen) {
    // The screen is captured by reference and must outlive the returned chooser.
    return [&screen](const std::vector<std::string>& destinations) {
        return choose_destination(screen, destinations);
    };
}

}  // namespace talvorn::print
