// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/paper_size.hpp"

#include <paper.h>

#include <algorithm>
#include <string>

namespace talvorn::platform {

// Finds paper sizes in points, by libpaper name or from the printer environment. paper_by_name
// copies the size between paperinit and paperdone and orders it as portrait, so 792 by 612 comes
// out as 612 by 792. system_default_paper falls through to the locale when a name is set but
// unknown.
std::optional<PaperSize> paper_by_name(std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    const std::string wanted(name);
    paperinit();
    std::optional<PaperSize> found;
    if (const paper* known = paperinfo(wanted.c_str())) {
        const double width = paperpswidth(known);
        const double height = paperpsheight(known);
        found = PaperSize{std::min(width, height), std::max(width, height)};
    }
    paperdone();
    return found;
}

PaperSize system_default_paper(const PrinterEnvironment& environment) {
    if (environment.paper_name) {
        if (auto paper = paper_by_name(*environment.paper_name)) {
            return *paper;
        }
    }
    if (environment.locale_paper) {
        return *environment.locale_paper;
    }
    return kPaperA4;
}

}  // namespace talvorn::platform
