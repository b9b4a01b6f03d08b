// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace talvorn::platform {

// The installed family that prints `font_name`: fontconfig's match when it is that family or
// an alias fontconfig binds strongly (metric-compatible, "COURIER NEW" -> Liberation Mono).
// A weakly bound generic fallback means the font is not there: nullopt.
std::optional<std::string> resolve_font_family(std::string_view font_name);

// A monospace family holding every box-drawing and block character of code page 437
// (Liberation Mono, else DejaVu Sans Mono), for the line-draw font.
std::optional<std::string> resolve_line_draw_family();

// Remembers answers: a job asks for the same few names on every line.
class FontResolver {
  public:
    // The family for a font name; kLineDrawFontName gives the line-draw family.
    std::optional<std::string> family_for(std::string_view font_name);

  private:
    std::map<std::string, std::optional<std::string>, std::less<>> known_;
};

// Font names compare without regard to case or blanks, as fontconfig compares families.
std::string font_name_key(std::string_view name);

}  // namespace talvorn::platform
