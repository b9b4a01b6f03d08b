// SPDX-License-Identifier: GPL-3.0-or-later
// What comes late: the rest of a sequence after its Escape stood alone, the
// tail of a mouse report cut short and the rest of a paste's end after the
// paste ended by time. Held until it is known which it is.
#include "platform/text_helpers.hpp"
#include "screen/input_decoder.hpp"

namespace talvorn::screen {

namespace {

constexpr std::uint8_t kSpace = 0x20;

bool is_sgr_tail_byte(std::uint8_t byte) {
    return platform::is_digit(static_cast<char>(byte)) || byte == ';';
}

// An X10 report's bytes: Cb is at least 32 (a left press is a space), a
// cell at least 33 (column or line 1).
bool fits_x10_byte(std::uint8_t byte, int index) {
    return index == 0 ? byte >= kSpace : byte > kSpace;
}

}  // namespace

bool InputDecoder::hold(std::uint8_t byte, std::int64_t stamp_us) {
    if (held_count_ >= held_.size()) {
        return false;
    }
    held_[held_count_++] = HeldByte{byte, stamp_us};
    return true;
}

void InputDecoder::replay_held(std::vector<InputEvent>& out) {
    const std::array<HeldByte, kMaxSequence> held = held_;
    const std::size_t count = held_count_;
    held_count_ = 0;
    watch_ = Watch::None;
    late_ = false;
    state_ = State::Ground;
    const bool was_replaying = replaying_;
    replaying_ = true;
    for (std::size_t i = 0; i < count; ++i) {
        ground(held[i].byte, held[i].stamp_us, out);
    }
    replaying_ = was_replaying;
}

void InputDecoder::watch_tail(Watch tail, int missing, std::int64_t stamp_us) {
    watch_ = tail;
    tail_missing_ = missing;
    watch_until_us_ = stamp_us + timing_.late_us;
    held_count_ = 0;
}

// The cut report's tail came whole: it is dropped, and the watch is over.
void InputDecoder::drop_tail() {
    held_count_ = 0;
    watch_ = Watch::None;
    state_ = State::Ground;
}

// The first byte after a lone Escape, a report cut short or a paste ended by
// time: true when it was taken as the start of the late rest.
bool InputDecoder::watched_byte(std::uint8_t byte, std::int64_t stamp_us) {
    switch (watch_) {
        case Watch::None:
            return false;
        case Watch::LateSequence:
            if (byte != '[' && byte != 'O') {
                return false;
            }
            watch_ = Watch::None;
            late_ = true;
            held_count_ = 0;
            hold(byte, stamp_us);
            if (byte == '[') {
                csi_.start();
                state_ = State::Csi;
            } else {
                ss3_.start();
                state_ = State::Ss3;
            }
            return true;
        case Watch::SgrTail:
            if (!is_sgr_tail_byte(byte)) {
                return false;
            }
            hold(byte, stamp_us);
            state_ = State::Tail;
            return true;
        case Watch::X10Tail:
            if (!fits_x10_byte(byte, 3 - tail_missing_)) {
                return false;
            }
            hold(byte, stamp_us);
            state_ = State::Tail;
            if (static_cast<int>(held_count_) == tail_missing_) {
                drop_tail();
            }
            return true;
        case Watch::PasteEnd:
            return paste_end_rest(byte, stamp_us);
    }
    return false;
}

void InputDecoder::tail_byte(std::uint8_t byte, std::int64_t stamp_us,
                             std::vector<InputEvent>& out) {
    if (watch_ == Watch::SgrTail) {
        if (byte == 'M' || byte == 'm') {
            drop_tail();
            return;
        }
        if (is_sgr_tail_byte(byte) && hold(byte, stamp_us)) {
            return;
        }
    } else if (watch_ == Watch::X10Tail) {
        const int index = 3 - tail_missing_ + static_cast<int>(held_count_);
        if (fits_x10_byte(byte, index) && hold(byte, stamp_us)) {
            if (static_cast<int>(held_count_) == tail_missing_) {
                drop_tail();
            }
            return;
        }
    } else if (watch_ == Watch::PasteEnd && paste_end_rest(byte, stamp_us)) {
        return;
    }
    // Not the tail after all: what was held was typed, and so is this byte.
    replay_held(out);
    ground(byte, stamp_us, out);
}

}  // namespace talvorn::screen
