// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "screen/input_decoder_step.hpp"
#include "screen/input_event.hpp"

namespace talvorn::screen {

// One mouse report as the terminal sent it: the button code (low bits the
// button, 32 motion, 64 wheel; 4, 8, 16 the modifiers) and the 1-based cell.
struct MouseReport {
    int code = 0;
    int column = 0;
    int line = 0;
    bool release = false;
};

// The old forms tell a release by the button number 3, of no button in
// particular: code the X10 report's "Cb" less 32, or urxvt's first number less
// 32.
MouseReport legacy_report(int code, int column, int line);

// An SGR report's numbers after its "ESC [ <": "b ; x ; y" then M (press,
// motion) or m (release).
class SgrReportReader {
  public:
    void start();
    // Done: the report ended (see report(); none when it was malformed).
    // Cut: the byte is no part of a report.
    Step take(std::uint8_t byte);
    std::optional<MouseReport> report() const { return report_; }

  private:
    static constexpr int kFields = 3;
    std::array<int, kFields> fields_{};
    int count_ = 0;   // fields started so far
    int digits_ = 0;  // digits in the current field
    bool malformed_ = false;
    std::optional<MouseReport> report_;
};

// The three bytes of an X10 report after its "ESC [ M": Cb, Cx and Cy, each
// its value plus 32.
class X10ReportReader {
  public:
    void start() { taken_ = 0; }
    Step take(std::uint8_t byte);
    MouseReport report() const;
    int missing() const { return 3 - taken_; }

  private:
    std::array<std::uint8_t, 3> bytes_{};
    int taken_ = 0;
};

// The buttons held, as far as the reports tell, and the event each report
// makes. Wheel reports, presses of no button and presses or motion beyond the
// 80 x 25 cells make none (a release there still releases, at the nearest
// cell, so that a wait for it ends).
class MouseButtons {
  public:
    std::optional<MouseInput> event(const MouseReport& report);
    std::uint16_t held() const { return held_; }

  private:
    std::uint16_t held_ = 0;
};

}  // namespace talvorn::screen
