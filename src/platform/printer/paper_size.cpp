#include "platform/printer/paper_size.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string>

namespace talvorn::platform {

namespace {

struct NamedPaper {
    std::string_view name;
    PaperSize size;
};

constexpr double kPointsPerMillimetre = 72.0 / 25.4;

constexpr PaperSize millimetres(double width, double height) {
    return {width * kPointsPerMillimetre, height * kPointsPerMillimetre};
}

constexpr std::array kPapers{
    NamedPaper{"a4", kPaperA4},
    NamedPaper{"letter", kPaperLetter},
    NamedPaper{"legal", {612, 1008}},
    NamedPaper{"executive", {522, 756}},
    NamedPaper{"a3", millimetres(297, 420)},
    NamedPaper{"a5", millimetres(148, 210)},
    NamedPaper{"b5", millimetres(176, 250)},
};

// Territories whose locales default to Letter paper.
constexpr std::array<std::string_view, 15> kLetterTerritories{
    "US", "CA", "MX", "PH", "CL", "CO", "VE", "PR", "CR", "GT", "NI", "PA", "SV", "DO", "BZ"};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::optional<PaperSize> paper_from_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        const auto end = line.find_first_of(" \t\r#", start);
        return paper_by_name(line.substr(start, end - start));
    }
    return std::nullopt;
}

// "en_US.UTF-8" -> "US"; "C" and "POSIX" have no territory.
std::string_view territory(std::string_view locale) {
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos) {
        return {};
    }
    auto rest = locale.substr(underscore + 1);
    return rest.substr(0, rest.find_first_of(".@"));
}

}  // namespace

std::optional<PaperSize> paper_by_name(std::string_view name) {
    const std::string wanted = lower(name);
    for (const auto& paper : kPapers) {
        if (paper.name == wanted) {
            return paper.size;
        }
    }
    return std::nullopt;
}

PaperSize system_default_paper(const PrinterEnvironment& environment) {
    if (environment.paper_size) {
        if (auto paper = paper_by_name(*environment.paper_size)) {
            return *paper;
        }
    }
    if (auto paper = paper_from_file(environment.papersize_file)) {
        return *paper;
    }
    const auto where = territory(environment.paper_locale);
    const bool letter = std::find(kLetterTerritories.begin(), kLetterTerritories.end(), where) !=
                        kLetterTerritories.end();
    return letter ? kPaperLetter : kPaperA4;
}

}  // namespace talvorn::platform
