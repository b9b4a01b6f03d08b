// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard and mouse decoder with the time between bytes chosen to reach
// every time-out: a lone Escape, a sequence cut short, the late rest of a
// sequence after its Escape stood alone and the tail of a mouse report cut
// short. The input is pairs of bytes: a timing byte (its low five bits pick
// the gap before the next byte from kGapsUs, its next two bits a poll of the
// decoder within that gap) and the byte the terminal sends.
//
// What must hold, beyond the event ranges the plain decoder target checks:
//
// - A SPACE key comes only from a 0x20 byte that is not inside something,
//   and every 0x20 byte that is not inside something is a SPACE key. For this
//   decoder a 0x20 is inside only where the terminal's grammar has it as a
//   byte of its own: one of the three bytes of an X10 report ("ESC [ M" then
//   three bytes of at least 0x20, whether read in time or as the late rest of
//   an Escape that stood alone), a byte of an OSC, DCS, APC, PM or SOS string
//   (up to BEL, CAN, SUB or ESC, or the time running out), the first byte of
//   a cut X10 report's tail that came whole, or a byte of a bracketed paste
//   (after "ESC [ 200 ~", read in time or late, up to "ESC [ 201 ~" or the
//   time running out, whatever ESCs come between). Everywhere else (after
//   ESC, in a CSI or SS3 sequence, an SGR report, a UTF-8 character, a late
//   sequence, an SGR tail or the late rest of a paste's end) a 0x20 cuts what
//   was being read and is a SPACE. A late CSI longer than 16 bytes is typing,
//   every byte of it, so "ESC [ 200 ~" at its end starts no paste.
//   SpaceShadow works this out from the bytes and their times alone.
// - Every event is stamped with the arrival of a byte that was fed (so never
//   after now), the events come in the order of those bytes and no byte is the
//   first byte of two events. A key stamped with a byte below 0x80 other than
//   ESC is that byte's own key; a mouse report starts at its ESC or, after a
//   lone Escape, at its "[".
// - The decoder holds nothing past its deadline: its deadline is always
//   after now, a poll just before it settles nothing, a poll 1 ms after it
//   settles everything (no deadline left), and whenever nothing is pending
//   every SPACE so far has been given out.
//
// Every byte's stamp is unique so that an event names its first byte: times
// run in 1/65536 microseconds, each byte stamped with its index as the
// fraction, and the decoder's time-outs scaled to match (the late watch,
// which is inclusive, ends at the last fraction of its microsecond), so that
// the decoder decides exactly as it would in whole microseconds.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "fuzz_input.hpp"
#include "screen/input_decoder.hpp"

using talvorn::fuzz::expect;
using talvorn::screen::DecoderTiming;
using talvorn::screen::InputDecoder;
using talvorn::screen::InputEvent;
using talvorn::screen::InputKind;
using talvorn::screen::KeyName;

namespace {

constexpr std::int64_t kEscapeUs = 150'000;
constexpr std::int64_t kRestUs = 100'000;
constexpr std::int64_t kLateUs = 1'000'000;
constexpr std::int64_t kScale = 1 << 16;        // fractions of a microsecond
constexpr std::size_t kMostBytes = kScale - 1;  // each byte a fraction of its own

// Gaps before a byte: none (the same read), a terminal's and a person's,
// either side of each time-out and of the late watch, and long pauses.
constexpr std::array<std::int64_t, 32> kGapsUs = {
    0,       0,         0,         0,         0,         0,         1,         1'000,
    5'000,   30'000,    64'000,    99'000,    99'999,    100'000,   100'001,   101'000,
    149'000, 149'999,   150'000,   150'001,   151'000,   200'000,   500'000,   850'000,
    999'999, 1'000'000, 1'000'001, 1'001'000, 1'100'000, 2'000'000, 5'000'000, 30'000'000};

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kSpace = 0x20;
constexpr std::array<std::uint8_t, 6> kPasteEnd = {kEsc, '[', '2', '0', '1', '~'};
constexpr int kPasteStart = 200;
constexpr int kMostCsiValue = 9999;  // a CSI number stops growing past it
constexpr int kMostLateHeld = 16;    // bytes of a late sequence held, its "[" with them

struct Byte {
    std::uint8_t value;
    std::int64_t at_us;  // whole microseconds
};

bool starts_string(std::uint8_t byte) {
    return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

// An X10 tail's byte at `index` of the report: Cb at least 0x20, a cell above.
bool fits_x10(std::uint8_t byte, int index) {
    return index == 0 ? byte >= kSpace : byte > kSpace;
}

// Which bytes are SPACE keys, worked out from the bytes and their times
// alone. Only X10 reports, control strings, cut X10 tails and pastes hold a
// 0x20, and only an ESC, a CSI or a cut X10 report leads into one, so any
// other sequence is ground here: a 0x20 or an ESC cuts it, whatever it was.
// A CSI is followed only as far as it could still be a paste's start. The
// late rest of a paste's end holds no 0x20 and starts nothing when typed, so
// it is followed only to know where it ends.
class SpaceShadow {
  public:
    explicit SpaceShadow(const std::vector<Byte>& bytes) : bytes_(bytes) {}

    std::vector<bool> run() {
        spaces_.assign(bytes_.size(), false);
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            time_out(bytes_[i].at_us);
            last_us_ = bytes_[i].at_us;
            take(i);
        }
        if (state_ == State::Tail) {
            type_held();
        }
        return spaces_;
    }

  private:
    enum class State {
        Ground,
        Escape,
        CsiStart,
        CsiParams,
        X10,
        String,
        StringEscape,
        Paste,
        PasteEndRest,
        Tail
    };
    enum class Watch { None, Late, X10Tail, PasteEnd };

    void time_out(std::int64_t at_us) {
        const std::int64_t gap = at_us - last_us_;
        if (state_ == State::Ground || gap < (state_ == State::Escape ? kEscapeUs : kRestUs)) {
            return;
        }
        if (state_ == State::Paste && paste_matched_ > 0) {
            watch_ = Watch::PasteEnd;  // part of the end came: its rest may come late
            watch_until_us_ = last_us_ + kLateUs;
        } else if (state_ == State::Escape) {
            watch_ = Watch::Late;  // the Escape key, alone
            watch_until_us_ = last_us_ + kLateUs;
        } else if (state_ == State::X10) {
            watch_ = Watch::X10Tail;
            missing_ = 3 - taken_;
            watch_until_us_ = last_us_ + kLateUs;
        } else if (state_ == State::Tail) {
            type_held();
        }
        state_ = State::Ground;
    }

    void take(std::size_t i) {
        const std::uint8_t b = bytes_[i].value;
        switch (state_) {
            case State::Ground:
                ground(i);
                return;
            case State::Escape:
                after_escape(i);
                return;
            case State::CsiStart:
                state_ = State::Ground;
                if (b == 'M') {
                    state_ = State::X10;
                    taken_ = 0;
                } else if (b == kEsc || b == kSpace) {
                    ground(i);                      // cuts the sequence
                } else if (b != '<' && b != '[') {  // an SGR report, the Linux console's keys
                    csi_value_ = 0;
                    csi_digits_ = false;
                    csi_byte(i, true);
                }
                return;
            case State::PasteEndRest:
                if (b == kPasteEnd[paste_matched_]) {
                    if (++paste_matched_ == kPasteEnd.size()) {
                        state_ = State::Ground;  // the end came whole: dropped
                    }
                    return;
                }
                ground(i);  // typed, and so is this byte
                return;
            case State::CsiParams:
                csi_byte(i, false);
                return;
            case State::Paste:
                if (b == kPasteEnd[paste_matched_]) {
                    if (++paste_matched_ == kPasteEnd.size()) {
                        state_ = State::Ground;
                    }
                    return;
                }
                paste_matched_ = b == kEsc ? 1 : 0;
                return;  // pasted text: a 0x20 here is inside, whatever came
            case State::X10:
                if (b < kSpace) {
                    ground(i);  // no coordinate: a key of its own
                } else if (++taken_ == 3) {
                    state_ = State::Ground;
                }
                return;
            case State::String:
                if (b == kEsc) {
                    state_ = State::StringEscape;
                } else if (b == 0x07 || b == 0x18 || b == 0x1A) {
                    state_ = State::Ground;  // BEL ends it, CAN and SUB abort it
                }
                return;
            case State::StringEscape:
                if (b == '\\') {
                    state_ = State::Ground;
                } else {
                    after_escape(i);  // that ESC afresh, then this byte
                }
                return;
            case State::Tail:
                if (fits_x10(b, 3 - missing_ + static_cast<int>(held_.size()))) {
                    hold_tail(i);
                    return;
                }
                type_held();
                ground(i);
                return;
        }
    }

    void ground(std::size_t i) {
        const std::uint8_t b = bytes_[i].value;
        state_ = State::Ground;
        const Watch watch = watch_;
        watch_ = Watch::None;  // whatever comes first ends the watch
        if (watch != Watch::None && bytes_[i].at_us <= watch_until_us_) {
            if (watch == Watch::Late && b == '[') {
                state_ = State::CsiStart;
                late_held_ = 1;
                return;
            }
            if (watch == Watch::PasteEnd && b == kPasteEnd[paste_matched_]) {
                const bool whole = ++paste_matched_ == kPasteEnd.size();
                state_ = whole ? State::Ground : State::PasteEndRest;
                return;
            }
            if (watch == Watch::X10Tail && fits_x10(b, 3 - missing_)) {
                watch_ = Watch::X10Tail;
                state_ = State::Tail;
                held_.clear();
                hold_tail(i);
                return;
            }
        }
        if (b == kEsc) {
            state_ = State::Escape;
        } else if (b == kSpace) {
            spaces_[i] = true;
        }
    }

    void after_escape(std::size_t i) {
        const std::uint8_t b = bytes_[i].value;
        state_ = State::Ground;
        if (b == '[') {
            state_ = State::CsiStart;
            late_held_ = 0;
        } else if (starts_string(b)) {
            state_ = State::String;
        } else if (b != 'O') {
            ground(i);  // the Escape key, and this byte afresh
        }
    }

    // A CSI's byte: only one of digits alone ended by "~" with the number 200
    // starts a paste; a byte no CSI holds cuts it.
    void csi_byte(std::size_t i, bool first) {
        const std::uint8_t b = bytes_[i].value;
        state_ = State::CsiParams;
        const bool more =
            (b >= 0x30 && b <= 0x3F) || (b >= 0x21 && b <= 0x2F && !(b == '$' && csi_digits_));
        if (more && late_held_ > 0 && late_held_++ == kMostLateHeld) {
            state_ = State::Ground;  // a late sequence longer than any: typed from here
            return;
        }
        if (b >= 0x30 && b <= 0x3F) {
            if (b >= '0' && b <= '9' && (first || csi_digits_)) {
                csi_digit(b);
            } else {
                csi_digits_ = false;
            }
        } else if (b == '$' && csi_digits_) {
            state_ = State::Ground;  // rxvt's Shift with a key
        } else if (b >= 0x21 && b <= 0x2F) {
            csi_digits_ = false;
        } else if (b >= 0x40 && b <= 0x7E) {
            state_ = State::Ground;
            if (b == '~' && csi_digits_ && csi_value_ == kPasteStart) {
                state_ = State::Paste;
                paste_matched_ = 0;
            }
        } else {
            ground(i);  // cuts the sequence
        }
    }

    void csi_digit(std::uint8_t digit) {
        csi_digits_ = true;
        if (csi_value_ <= kMostCsiValue) {
            csi_value_ = csi_value_ * 10 + (digit - '0');
        }
    }

    void hold_tail(std::size_t i) {
        held_.push_back(i);
        if (static_cast<int>(held_.size()) == missing_) {
            held_.clear();  // the tail came whole: dropped
            state_ = State::Ground;
            watch_ = Watch::None;
        }
    }

    // Not a tail after all: what was held was typed.
    void type_held() {
        for (const std::size_t held : held_) {
            spaces_[held] = bytes_[held].value == kSpace;
        }
        held_.clear();
        state_ = State::Ground;
        watch_ = Watch::None;
    }

    const std::vector<Byte>& bytes_;
    std::vector<bool> spaces_;
    State state_ = State::Ground;
    Watch watch_ = Watch::None;
    std::int64_t last_us_ = 0;
    std::int64_t watch_until_us_ = 0;
    int taken_ = 0;
    int missing_ = 0;
    std::vector<std::size_t> held_;
    int csi_value_ = 0;
    bool csi_digits_ = false;  // the CSI so far is digits alone
    int late_held_ = 0;        // bytes of a late CSI held so far, its "["; 0 for one in time
    std::size_t paste_matched_ = 0;
};

// Checks the decoder's events as they come against the bytes fed so far.
class EventCheck {
  public:
    EventCheck(const std::vector<Byte>& bytes, const std::vector<bool>& spaces)
        : bytes_(bytes), spaces_(spaces) {}

    void take(const std::vector<InputEvent>& events, std::size_t fed) {
        for (; checked_ < events.size(); ++checked_) {
            check(events[checked_], fed);
        }
    }

    // Nothing is pending: every SPACE of the bytes fed so far has come.
    void settled(std::size_t fed) const {
        std::size_t expected = 0;
        for (std::size_t i = 0; i < fed; ++i) {
            expected += spaces_[i] ? 1 : 0;
        }
        expect(spaces_seen_ == expected, "a SPACE lost or still held with nothing pending");
    }

  private:
    void check(const InputEvent& event, std::size_t fed) {
        expect(event.kind == InputKind::Key || event.kind == InputKind::Mouse,
               "the decoder made an event that is neither key nor mouse");
        const auto index = static_cast<std::size_t>(event.stamp_us % kScale);
        expect(event.stamp_us >= 0 && index < fed && bytes_[index].at_us == event.stamp_us / kScale,
               "an event stamped with no byte's arrival, or after now");
        expect(!last_stamp_ || event.stamp_us > *last_stamp_,
               "two events from one byte, or events out of the order of their bytes");
        last_stamp_ = event.stamp_us;
        const std::uint8_t first = bytes_[index].value;
        if (event.kind == InputKind::Mouse) {
            const auto& m = event.mouse;
            expect(first == kEsc || first == '[',
                   "a mouse report that starts at neither ESC nor [");
            expect((m.type & ~0x0F) == 0, "mouse type with bits beyond movement and three buttons");
            expect(m.line >= 0 && m.column >= 0 && m.line < 25 && m.column < 80,
                   "a mouse position beyond the 80 x 25 cells");
            return;
        }
        expect(event.key.name <= KeyName::Backspace, "a key name out of range");
        if (event.key.name == KeyName::Function) {
            expect(event.key.number >= 1 && event.key.number <= 12, "a function key beyond F1-F12");
        }
        if (first != kEsc && first < 0x80) {
            const auto own = talvorn::screen::key_for_ascii(first);
            expect(event.key.name == own.name && event.key.character == own.character,
                   "a key stamped with a byte that is another key");
        }
        if (talvorn::screen::is_space(event)) {
            expect(spaces_[index], "a SPACE from a byte that is no SPACE key");
            ++spaces_seen_;
        }
    }

    const std::vector<Byte>& bytes_;
    const std::vector<bool>& spaces_;
    std::size_t checked_ = 0;
    std::size_t spaces_seen_ = 0;
    std::optional<std::int64_t> last_stamp_;
};

std::int64_t stamp(const std::vector<Byte>& bytes, std::size_t i) {
    return bytes[i].at_us * kScale + static_cast<std::int64_t>(i);
}

enum Poll : std::uint8_t { kNoPoll, kJustBefore, kJustAfter, kHalfway };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size / 2 > kMostBytes) {
        return 0;
    }
    talvorn::fuzz::FuzzInput input(data, size);
    std::vector<Byte> bytes;
    std::vector<std::uint8_t> polls;
    std::int64_t at_us = 0;
    while (input.left() >= 2) {
        const std::uint8_t timing = input.byte();
        at_us += kGapsUs[timing & 0x1F];
        polls.push_back(static_cast<std::uint8_t>((timing >> 5) & 3));
        bytes.push_back(Byte{input.byte(), at_us});
    }
    const std::vector<bool> spaces = SpaceShadow(bytes).run();

    // A few of the terminal's own sequences, as a description might name them.
    InputDecoder decoder(
        {{"\x1b[[A", {KeyName::Function, 0, 1}},
         {"\x1b[[B", {KeyName::Function, 0, 2}},
         {"\x1bOw", {KeyName::Character, '7', 0}}},
        DecoderTiming{kEscapeUs * kScale, kRestUs * kScale, kLateUs * kScale + kScale - 1});
    std::vector<InputEvent> events;
    EventCheck check(bytes, spaces);
    const auto after_now = [&](std::int64_t now, std::size_t fed) {
        check.take(events, fed);
        const auto deadline = decoder.deadline_us();
        if (!deadline) {
            check.settled(fed);
            return;
        }
        expect(*deadline > now, "the decoder holds bytes past its deadline");
    };
    // A poll of the decoder between the last byte and the next.
    const auto poll = [&](Poll how, std::int64_t from, std::int64_t until, std::size_t fed) {
        const auto deadline = decoder.deadline_us();
        std::int64_t now = from + (until - from) / 2;
        if (how == kJustBefore || how == kJustAfter) {
            if (!deadline) {
                return;
            }
            now = how == kJustBefore ? *deadline - 1 : *deadline + 1'000 * kScale;
        }
        if (how == kNoPoll || now < from || now > until) {
            return;
        }
        const std::size_t before = events.size();
        decoder.expire(now, events);
        after_now(now, fed);
        if (how == kJustBefore) {
            expect(events.size() == before && decoder.deadline_us() == deadline,
                   "the decoder settled something before its deadline");
        } else if (how == kJustAfter) {
            expect(!decoder.deadline_us(), "a poll after the deadline left something pending");
        }
    };

    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            poll(static_cast<Poll>(polls[i]), stamp(bytes, i - 1), stamp(bytes, i), i);
        }
        decoder.feed(bytes[i].value, stamp(bytes, i), events);
        after_now(stamp(bytes, i), i + 1);
    }
    if (!bytes.empty()) {
        poll(kJustAfter, stamp(bytes, bytes.size() - 1), std::numeric_limits<std::int64_t>::max(),
             bytes.size());
    }
    check.settled(bytes.size());
    const std::size_t settled = events.size();
    decoder.flush(events);
    expect(events.size() == settled, "a flush gave out what time had already settled");
    expect(!decoder.deadline_us().has_value(), "the decoder still waits after a flush");
    expect((decoder.buttons_held() & ~0x0E) == 0, "held buttons beyond the three");
    return 0;
}
