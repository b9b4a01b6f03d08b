// SPDX-License-Identifier: GPL-3.0-or-later
// Pasted text: read up to its end and dropped, so that nothing pasted into
// the terminal (a space above all) acts as a key.
#include <string_view>

#include "screen/input_decoder.hpp"

namespace talvorn::screen {

namespace {

constexpr std::string_view kPasteEnd = "\x1b[201~";

}  // namespace

void InputDecoder::paste_byte(std::uint8_t byte, std::int64_t stamp_us,
                              std::vector<InputEvent>& out) {
    if (paste_end_matched_ > 0) {
        if (byte == static_cast<std::uint8_t>(kPasteEnd[paste_end_matched_])) {
            if (++paste_end_matched_ == kPasteEnd.size()) {
                paste_end_matched_ = 0;
                state_ = State::Ground;
            }
            return;
        }
        end_paste_at_escape(out);
        take(byte, stamp_us, out);
        return;
    }
    if (byte == static_cast<std::uint8_t>(kPasteEnd[0])) {
        paste_end_matched_ = 1;
        paste_escape_stamp_us_ = stamp_us;
    }
}

void InputDecoder::end_paste_at_escape(std::vector<InputEvent>& out) {
    const std::size_t matched = paste_end_matched_;
    paste_end_matched_ = 0;
    state_ = State::Ground;
    for (std::size_t i = 0; i < matched; ++i) {
        take(static_cast<std::uint8_t>(kPasteEnd[i]), paste_escape_stamp_us_, out);
    }
}

}  // namespace talvorn::screen
