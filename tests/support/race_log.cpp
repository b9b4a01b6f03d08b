// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/race_log.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace talvorn::testing {

// Turns a tab-separated log into finishers in file order, skipping empty lines; it throws when the
// file cannot be opened, and std::stoi throws on a field that does not start with a number.
std::vector<LoggedFinish> read_race_log(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::vector<LoggedFinish> finishes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::istringstream fields(line);
        std::string bib;
        std::string time;
        std::getline(fields, bib, '\t');
        std::getline(fields, time);
        int parts[3] = {0, 0, 0};
        int count = 0;
        std::istringstream clock(time);
        std::string part;
        while (std::getline(clock, part, ':') && count < 3) {
            parts[count++] = std::stoi(part);
        }
        // With three parts the first is hours: 1:02:03 gives (1 * 60 + 2) * 60 + 3 = 3723 seconds,
        // kept as 37230 tenths.
        const int seconds =
            count == 3 ? (parts[0] * 60 + parts[1]) * 60 + parts[2] : parts[0] * 60 + parts[1];
        finishes.push_back(LoggedFinish{std::stoi(bib), seconds * 10});
    }
    return finishes;
}

}  // namespace talvorn::testing
