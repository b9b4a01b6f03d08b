// SPDX-License-Identifier: GPL-3.0-or-later
// Pasted text: read up to its end and dropped, so that nothing pasted into
// the terminal (a space above all) acts as a key. A terminal never nests a
// paste and sends its end whole, if perhaps split across reads; pasted text
// may hold ESCs of its own (a copied line with colours), so only the end, or
// the time running out, ends a paste.
#include <string_view>

#include "screen/input_decoder.hpp"

namespace talvorn::screen {

namespace {

constexpr std::string_view kPasteEnd = "\x1b[201~";

std::uint8_t paste_end_byte(std::size_t index) {
    return static_cast<std::uint8_t>(kPasteEnd[index]);
}

}  // namespace

void InputDecoder::paste_byte(std::uint8_t byte, std::int64_t /*stamp_us*/,
                              std::vector<InputEvent>& /*out*/) {
    if (byte == paste_end_byte(paste_end_matched_)) {
        if (++paste_end_matched_ == kPasteEnd.size()) {
            paste_end_matched_ = 0;
            state_ = State::Ground;
        }
        return;
    }
    // The end holds no ESC but its first: a byte that breaks it off begins
    // it again only when it is an ESC.
    paste_end_matched_ = byte == paste_end_byte(0) ? 1 : 0;
}

void InputDecoder::end_paste_by_time() {
    state_ = State::Ground;
    if (paste_end_matched_ > 0) {
        // Part of the end came: its rest may come late, after a pause.
        watch_ = Watch::PasteEnd;
        watch_until_us_ = last_byte_stamp_us_ + timing_.late_us;
        held_count_ = 0;
    }
}

bool InputDecoder::paste_end_rest(std::uint8_t byte, std::int64_t stamp_us) {
    if (byte != paste_end_byte(paste_end_matched_) || !hold(byte, stamp_us)) {
        return false;
    }
    state_ = State::Tail;
    if (++paste_end_matched_ == kPasteEnd.size()) {
        paste_end_matched_ = 0;
        drop_tail();
    }
    return true;
}

}  // namespace talvorn::screen
