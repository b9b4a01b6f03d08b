// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input_decoder.hpp"

#include <algorithm>
#include <string_view>

namespace talvorn::screen {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kSpace = 0x20;

}  // namespace

InputDecoder::InputDecoder(std::vector<KeySequence> terminal_keys, DecoderTiming timing)
    : terminal_keys_(std::move(terminal_keys)), timing_(timing) {
    std::erase_if(terminal_keys_, [](const KeySequence& k) {
        return k.bytes.size() < 2 || k.bytes.size() > kMaxSequence || k.bytes[0] != kEsc;
    });
}

void InputDecoder::emit_key(KeyInput key, std::vector<InputEvent>& out) const {
    out.push_back(InputEvent::of_key(key, sequence_stamp_us_));
}

void InputDecoder::emit_report(const MouseReport& report, std::vector<InputEvent>& out) {
    const auto event = buttons_.event(report);
    // A late report's press or motion would act on whatever the Escape
    // before it brought up; its release still ends a wait for one.
    if (event && (!late_ || report.release)) {
        out.push_back(InputEvent::of_mouse(*event, sequence_stamp_us_));
    }
}

std::optional<std::int64_t> InputDecoder::deadline_us() const {
    switch (state_) {
        case State::Ground:
            return std::nullopt;
        case State::Escape:
            return last_byte_stamp_us_ + timing_.escape_us;
        case State::Named:
            return last_byte_stamp_us_ +
                   (sequence_length_ == 1 ? timing_.escape_us : timing_.rest_us);
        default:
            return last_byte_stamp_us_ + timing_.rest_us;
    }
}

void InputDecoder::expire(std::int64_t now_us, std::vector<InputEvent>& out) {
    const auto deadline = deadline_us();
    if (deadline && now_us >= *deadline) {
        flush(out);
    }
}

void InputDecoder::flush(std::vector<InputEvent>& out) {
    if (state_ == State::Paste) {
        end_paste_by_time();
    }
    if (state_ == State::Named) {
        replay_named_prefix(out);
    }
    switch (state_) {
        case State::Escape:
            emit_key(KeyInput{KeyName::Escape, 0, 0}, out);
            watch_ = Watch::LateSequence;
            watch_until_us_ = last_byte_stamp_us_ + timing_.late_us;
            break;
        case State::Csi:
        case State::Ss3:
            if (late_) {
                replay_held(out);  // no sequence after all: someone typed it
            }
            break;
        case State::Sgr:
            watch_tail(Watch::SgrTail, 0, last_byte_stamp_us_);
            break;
        case State::X10:
            watch_tail(Watch::X10Tail, x10_.missing(), last_byte_stamp_us_);
            break;
        case State::Tail:
            replay_held(out);
            break;
        default:
            break;  // anything else cut short is dropped
    }
    state_ = State::Ground;
    late_ = false;
}

void InputDecoder::feed(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    // The time since the last byte decides first: a byte that comes too late
    // belongs to no sequence.
    expire(stamp_us, out);
    last_byte_stamp_us_ = stamp_us;
    take(byte, stamp_us, out);
}

void InputDecoder::take(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    if (state_ == State::Named) {
        if (named_sequence_byte(byte, out)) {
            return;
        }
        replay_named_prefix(out);
    }
    feed_generic(byte, stamp_us, out);
}

// What was read as the start of one of the terminal's own keys is taken the
// usual way after all.
void InputDecoder::replay_named_prefix(std::vector<InputEvent>& out) {
    const std::size_t length = sequence_length_;
    sequence_length_ = 0;
    state_ = State::Ground;
    const bool was_replaying = replaying_;
    replaying_ = true;
    for (std::size_t i = 0; i < length; ++i) {
        feed_generic(sequence_[i], sequence_stamp_us_, out);
    }
    replaying_ = was_replaying;
}

bool InputDecoder::named_sequence_byte(std::uint8_t byte, std::vector<InputEvent>& out) {
    if (sequence_length_ >= kMaxSequence) {
        return false;
    }
    sequence_[sequence_length_] = byte;
    const std::string_view candidate(reinterpret_cast<const char*>(sequence_.data()),
                                     sequence_length_ + 1);
    bool prefix = false;
    for (const KeySequence& k : terminal_keys_) {
        if (k.bytes == candidate) {
            emit_key(k.key, out);
            sequence_length_ = 0;
            state_ = State::Ground;
            return true;
        }
        if (k.bytes.size() > candidate.size() && k.bytes.starts_with(candidate)) {
            prefix = true;
        }
    }
    if (prefix) {
        ++sequence_length_;
    }
    return prefix;
}

void InputDecoder::feed_generic(std::uint8_t byte, std::int64_t stamp_us,
                                std::vector<InputEvent>& out) {
    using Reader = void (InputDecoder::*)(std::uint8_t, std::int64_t, std::vector<InputEvent>&);
    // One reader a state, in the order of State.
    static constexpr std::array<Reader, kStateCount> kReaders = {
        &InputDecoder::ground,       // Ground
        &InputDecoder::escape_byte,  // Escape
        &InputDecoder::ground,       // Named: no key of the terminal's own after all
        &InputDecoder::csi_byte,     // Csi
        &InputDecoder::ss3_byte,     // Ss3
        &InputDecoder::string_byte,  // String
        &InputDecoder::sgr_byte,     // Sgr
        &InputDecoder::x10_byte,     // X10
        &InputDecoder::utf8_byte,    // Utf8
        &InputDecoder::paste_byte,   // Paste
        &InputDecoder::tail_byte,    // Tail
    };
    (this->*kReaders[static_cast<std::size_t>(state_)])(byte, stamp_us, out);
}

void InputDecoder::cut(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    state_ = State::Ground;
    late_ = false;
    ground(byte, stamp_us, out);
}

void InputDecoder::ground(std::uint8_t byte, std::int64_t stamp_us, std::vector<InputEvent>& out) {
    sequence_stamp_us_ = stamp_us;
    state_ = State::Ground;
    if (!replaying_ && watch_ != Watch::None) {
        const bool in_time = stamp_us <= watch_until_us_;
        if (in_time && watched_byte(byte, stamp_us)) {
            return;
        }
        watch_ = Watch::None;  // whatever else comes first ends the watch
    }
    if (byte == kEsc) {
        if (!terminal_keys_.empty() && !replaying_) {
            state_ = State::Named;
            sequence_[0] = byte;
            sequence_length_ = 1;
        } else {
            state_ = State::Escape;
        }
        return;
    }
    if (byte < 0x80) {
        emit_key(key_for_ascii(byte), out);
        return;
    }
    // A UTF-8 lead byte; anything else in 0x80-0xFF cannot start a character.
    if (utf8_.start(byte)) {
        state_ = State::Utf8;
    }
}

void InputDecoder::escape_byte(std::uint8_t byte, std::int64_t stamp_us,
                               std::vector<InputEvent>& out) {
    if (byte == '[') {
        csi_.start();
        state_ = State::Csi;
    } else if (byte == 'O') {
        ss3_.start();
        state_ = State::Ss3;
    } else if (ControlStringReader::starts_string(byte)) {
        string_.start();
        state_ = State::String;
    } else {
        // No sequence starts so: the ESC was the Escape key, and the byte is
        // a key of its own (never an Alt combination that swallows both).
        emit_key(KeyInput{KeyName::Escape, 0, 0}, out);
        cut(byte, stamp_us, out);
    }
}

bool InputDecoder::sequence_done(Step step, std::uint8_t byte, std::int64_t stamp_us,
                                 std::vector<InputEvent>& out) {
    switch (step) {
        case Step::More:
            if (late_ && !hold(byte, stamp_us)) {
                // Longer than any key or report: someone typed it.
                replay_held(out);
                ground(byte, stamp_us, out);
            }
            return false;
        case Step::Cut:
            if (late_) {
                replay_held(out);
                ground(byte, stamp_us, out);
            } else {
                cut(byte, stamp_us, out);
            }
            return false;
        case Step::Done:
            break;
    }
    held_count_ = 0;  // a sequence for sure
    state_ = State::Ground;
    return true;
}

void InputDecoder::csi_byte(std::uint8_t byte, std::int64_t stamp_us,
                            std::vector<InputEvent>& out) {
    if (!sequence_done(csi_.take(byte), byte, stamp_us, out)) {
        return;
    }
    switch (csi_.outcome()) {
        case CsiReader::Outcome::Key:
            if (!late_) {
                emit_key(csi_.key(), out);
            }
            break;
        case CsiReader::Outcome::Nothing:
            break;
        case CsiReader::Outcome::SgrReport:
            sgr_.start();
            state_ = State::Sgr;
            return;  // late_ holds for the report
        case CsiReader::Outcome::X10Report:
            x10_.start();
            state_ = State::X10;
            return;
        case CsiReader::Outcome::PasteStart:
            paste_end_matched_ = 0;
            state_ = State::Paste;
            late_ = false;
            return;
        case CsiReader::Outcome::UrxvtReport:
            if (csi_.value(0) >= kSpace) {
                emit_report(legacy_report(csi_.value(0) - kSpace, csi_.value(1), csi_.value(2)),
                            out);
            }
            break;
    }
    late_ = false;
}

void InputDecoder::ss3_byte(std::uint8_t byte, std::int64_t stamp_us,
                            std::vector<InputEvent>& out) {
    if (!sequence_done(ss3_.take(byte), byte, stamp_us, out)) {
        return;
    }
    if (!late_ && ss3_.key()) {
        emit_key(*ss3_.key(), out);
    }
    late_ = false;
}

void InputDecoder::string_byte(std::uint8_t byte, std::int64_t stamp_us,
                               std::vector<InputEvent>& out) {
    const Step step = string_.take(byte);
    if (step == Step::More) {
        if (byte == kEsc) {
            string_escape_stamp_us_ = stamp_us;
        }
        return;
    }
    state_ = State::Ground;
    if (step == Step::Cut) {
        // An ESC inside that began something else: it (at its own time) and
        // this byte afresh.
        ground(kEsc, string_escape_stamp_us_, out);
        take(byte, stamp_us, out);
    }
}

template <typename ReportReader>
bool InputDecoder::report_byte(ReportReader& reader, std::uint8_t byte, std::int64_t stamp_us,
                               std::vector<InputEvent>& out) {
    const Step step = reader.take(byte);
    if (step == Step::Cut) {
        cut(byte, stamp_us, out);
        return true;
    }
    if (step == Step::Done) {
        if (const std::optional<MouseReport> report = reader.report()) {
            emit_report(*report, out);
        }
        state_ = State::Ground;
        late_ = false;
    }
    return false;
}

void InputDecoder::sgr_byte(std::uint8_t byte, std::int64_t stamp_us,
                            std::vector<InputEvent>& out) {
    // Cut short by a byte that was a key of its own: what follows may be the
    // report's tail.
    if (report_byte(sgr_, byte, stamp_us, out) && state_ == State::Ground) {
        watch_tail(Watch::SgrTail, 0, stamp_us);
    }
}

void InputDecoder::x10_byte(std::uint8_t byte, std::int64_t stamp_us,
                            std::vector<InputEvent>& out) {
    report_byte(x10_, byte, stamp_us, out);
}

void InputDecoder::utf8_byte(std::uint8_t byte, std::int64_t stamp_us,
                             std::vector<InputEvent>& out) {
    const Step step = utf8_.take(byte);
    if (step == Step::Cut) {
        cut(byte, stamp_us, out);  // cut short: the new byte on its own
        return;
    }
    if (step == Step::Done) {
        state_ = State::Ground;
        if (const auto key = utf8_.character()) {
            emit_key(*key, out);
        }
    }
}

}  // namespace talvorn::screen
