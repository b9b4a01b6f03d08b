// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace talvorn::platform {

// A sheet in points (1/72 inch), portrait: width <= height.
struct PaperSize {
    double width = 0;
    double height = 0;
};

inline constexpr PaperSize kPaperA4{595.276, 841.89};
inline constexpr PaperSize kPaperLetter{612, 792};

}  // namespace talvorn::platform
