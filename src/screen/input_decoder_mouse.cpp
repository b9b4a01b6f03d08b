// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input_decoder_mouse.hpp"

#include <algorithm>

#include "platform/text_helpers.hpp"
#include "screen/cell_buffer.hpp"

namespace talvorn::screen {

namespace {

constexpr int kMostDigits = 5;
constexpr int kLegacyOffset = 32;
constexpr int kMotion = 32;
constexpr int kWheel = 64;
constexpr int kExtraButtons = 128;

// SGR button numbers 0, 1, 2 are left, middle, right; the screens count
// left as button 1, right as button 2 and middle as button 3.
std::uint16_t button_bit(int sgr_button) {
    switch (sgr_button) {
        case 0:
            return kButton1Down;
        case 1:
            return kButton3Down;
        case 2:
            return kButton2Down;
        default:
            return 0;
    }
}

bool is_parameter(int code) {
    return code >= 0x30 && code <= 0x3F;
}

}  // namespace

MouseReport legacy_report(int code, int column, int line) {
    const bool motion = (code & kMotion) != 0;
    const bool wheel = (code & kWheel) != 0;
    return MouseReport{code, column, line, !motion && !wheel && (code & 3) == 3};
}

void SgrReportReader::start() {
    fields_ = {};
    count_ = 1;
    digits_ = 0;
    malformed_ = false;
    report_.reset();
}

Step SgrReportReader::take(std::uint8_t byte) {
    if (byte == 'M' || byte == 'm') {
        if (!malformed_ && count_ == kFields && digits_ > 0) {
            report_ = MouseReport{fields_[0], fields_[1], fields_[2], byte == 'm'};
        }
        return Step::Done;
    }
    if (!is_parameter(byte)) {
        return Step::Cut;  // no part of a report: a key of its own
    }
    if (malformed_) {
        return Step::More;
    }
    if (platform::is_digit(static_cast<char>(byte)) && digits_ < kMostDigits) {
        int& field = fields_[static_cast<std::size_t>(count_ - 1)];
        field = field * 10 + (byte - '0');
        ++digits_;
        return Step::More;
    }
    if (byte == ';' && digits_ > 0 && count_ < kFields) {
        ++count_;
        digits_ = 0;
        return Step::More;
    }
    // Malformed, but what follows may still be the report's: skip the
    // numbers up to its end rather than type them into a field.
    malformed_ = true;
    return Step::More;
}

Step X10ReportReader::take(std::uint8_t byte) {
    if (byte < kLegacyOffset) {
        return Step::Cut;  // a control byte is no coordinate: a key of its own
    }
    bytes_[static_cast<std::size_t>(taken_)] = byte;
    return ++taken_ == 3 ? Step::Done : Step::More;
}

MouseReport X10ReportReader::report() const {
    return legacy_report(bytes_[0] - kLegacyOffset, bytes_[1] - kLegacyOffset,
                         bytes_[2] - kLegacyOffset);
}

std::optional<MouseInput> MouseButtons::event(const MouseReport& report) {
    int column = report.column;
    int line = report.line;
    if (column < 1 || line < 1) {
        return std::nullopt;
    }
    if ((report.code & kWheel) != 0 || (report.code & kExtraButtons) != 0) {
        return std::nullopt;  // wheel and extra buttons: no use to the screens
    }
    const bool motion = (report.code & kMotion) != 0;
    const std::uint16_t bit = button_bit(report.code & 3);
    std::uint16_t type = 0;
    if (report.release) {
        held_ = bit == 0 ? 0 : static_cast<std::uint16_t>(held_ & ~bit);
        type = held_;
    } else if (motion) {
        // Motion with no button means none is held, whatever was missed.
        held_ = bit == 0 ? 0 : static_cast<std::uint16_t>(held_ | bit);
        type = static_cast<std::uint16_t>(kMouseMoved | held_);
    } else {
        if (bit == 0) {
            return std::nullopt;  // a press of no button
        }
        held_ = static_cast<std::uint16_t>(held_ | bit);
        type = held_;
    }
    if (column > kScreenColumns || line > kScreenLines) {
        if (!report.release) {
            return std::nullopt;
        }
        column = std::min(column, kScreenColumns);
        line = std::min(line, kScreenLines);
    }
    return MouseInput{type, line - 1, column - 1};
}

}  // namespace talvorn::screen
