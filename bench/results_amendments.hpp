// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace talvorn::bench {

// 200 amendments for 9,998 entries: 100 disqualified, 50 DNF, 30 DNS, 20
// places given another bib, as the desk reads them beside every save.
inline std::string bench_amendments() {
    std::string text = "bib,what,reason\n";
    for (int i = 0; i < 180; ++i) {
        const int bib = 1 + (i * 49) % 9998;
        text += std::to_string(bib) + (i < 100   ? ",DQ,obstruction\n"
                                       : i < 150 ? ",DNF\n"
                                                 : ",DNS\n");
    }
    for (int i = 0; i < 20; ++i) {
        text += std::to_string(10 + i * 90) + "," + std::to_string(1 + (i * 53 + 7) % 9998) + "\n";
    }
    return text;
}

}  // namespace talvorn::bench
