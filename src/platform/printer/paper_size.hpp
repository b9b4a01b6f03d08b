#pragma once

#include <optional>
#include <string_view>

#include "platform/printer/printer_environment.hpp"

namespace talvorn::platform {

// A sheet in points (1/72 inch), portrait: width <= height.
struct PaperSize {
    double width = 0;
    double height = 0;
};

inline constexpr PaperSize kPaperA4{595.276, 841.89};
inline constexpr PaperSize kPaperLetter{612, 792};

// A paper by its usual name ("a4", "Letter", "legal", ...), case-insensitively.
std::optional<PaperSize> paper_by_name(std::string_view name);

// The system's default paper: PAPERSIZE, else the first name in the papersize file, else
// Letter in the territories that use it (by the locale's territory) and A4 everywhere else.
PaperSize system_default_paper(const PrinterEnvironment& environment);

}  // namespace talvorn::platform
