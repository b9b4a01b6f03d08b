// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/font_resolver.hpp"

#include <fontconfig/fontconfig.h>

#include <array>
#include <cctype>
#include <memory>
#include <set>

#include "platform/cp437.hpp"
#include "platform/printer/printer_routines.hpp"

namespace talvorn::platform {

namespace {

// Asks fontconfig for a font and accepts the answer only when its family stands for the name
// asked. match collects the strongly bound family names as normalised keys and returns the font
// that fontconfig picked; strong_family then looks for one of those keys among the font's
// families. resolve_font_family and resolve_line_draw_family run these two in turn, the second
// also checking the glyphs, and FontResolver keeps their answers. PatternFree lets a unique_ptr
// destroy the patterns on every way out.
struct PatternFree {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

std::string as_string(const FcChar8* text) {
    return reinterpret_cast<const char*>(text);
}

// Looks the name up; gives the matched font and the families it was strongly bound to.
Pattern match(std::string_view font_name, std::set<std::string>& strong_keys) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) {
        return nullptr;
    }
    const std::string name(font_name);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Must come before the loop below: it adds the configured aliases and fallbacks to the
    // pattern, each with its binding.
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) {
        return nullptr;
    }
    FcDefaultSubstitute(pattern.get());
    FcValue value;
    FcValueBinding binding;
    for (int i = 0;
         FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch;
         ++i) {
        // FcPatternAddString binds strongly, so the requested name itself is in the set along with
        // its strong aliases.
        if (value.type == FcTypeString &&
            (binding == FcValueBindingStrong || binding == FcValueBindingSame)) {
            strong_keys.insert(font_name_key(as_string(value.u.s)));
        }
    }
    FcResult result = FcResultNoMatch;
    // FcFontMatch gives the closest font it has, however unlike the request, so a result alone
    // does not show that the font is installed.
    return Pattern(FcFontMatch(nullptr, pattern.get(), &result));
}

// The matched font's family that the request bound strongly, if any.
std::optional<std::string> strong_family(const FcPattern* font,
                                         const std::set<std::string>& strong_keys) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (strong_keys.count(font_name_key(as_string(family))) != 0) {
            return as_string(family);
        }
    }
    return std::nullopt;
}

bool has_line_draw_glyphs(const FcPattern* font) {
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) {
        return false;
    }
    for (int code = kFirstLineDraw; code <= kLastLineDraw; ++code) {
        if (!FcCharSetHasChar(charset, cp437_to_unicode(static_cast<std::uint8_t>(code)))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string font_name_key(std::string_view name) {
    std::string key;
    for (const unsigned char c : name) {
        if (c != ' ' && c != '\t') {
            // The character is unsigned because std::tolower is undefined for negative values
            // other than EOF. "Courier New" becomes "couriernew".
            key.push_back(static_cast<char>(std::tolower(c)));
        }
    }
    return key;
}

std::optional<std::string> resolve_font_family(std::string_view font_name) {
    if (font_name_key(font_name).empty()) {
        return std::nullopt;
    }
    std::set<std::string> strong_keys;
    const Pattern font = match(font_name, strong_keys);
    if (!font) {
        return std::nullopt;
    }
    return strong_family(font.get(), strong_keys);
}

std::optional<std::string> resolve_line_draw_family() {
    for (const char* candidate : {"Liberation Mono", "DejaVu Sans Mono"}) {
        std::set<std::string> strong_keys;
        const Pattern font = match(candidate, strong_keys);
        if (!font) {
            continue;
        }
        auto family = strong_family(font.get(), strong_keys);
        // A strong alias is not enough here: the family must be the candidate itself, and one
        // missing glyph moves the search on to the next candidate.
        if (family && font_name_key(*family) == font_name_key(candidate) &&
            has_line_draw_glyphs(font.get())) {
            return family;
        }
    }
    return std::nullopt;
}

std::optional<std::string> FontResolver::family_for(std::string_view font_name) {
    const std::string key = font_name_key(font_name);
    if (auto known = known_.find(key); known != known_.end()) {
        return known->second;
    }
    auto family = key == font_name_key(kLineDrawFontName) ? resolve_line_draw_family()
                                                          : resolve_font_family(font_name);
    // nullopt is kept too, so a font that is not there costs one lookup, and one installed later
    // is not noticed by this resolver.
    known_.emplace(key, family);
    return family;
}

}  // namespace talvorn::platform
