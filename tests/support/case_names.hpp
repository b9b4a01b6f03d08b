// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace talvorn::testing {

// A name for one case of a parameterised test that reads like the case and is
// the same in every build: the case's own `name`, `what` or `log`
// field, else what gtest prints for it when that is more than its bytes, else
// its index. Each character other than a letter or a digit becomes '_'.
std::string case_name_from(std::string_view text, std::size_t index);

template <class Case>
std::string case_name(const Case& c, std::size_t index) {
    if constexpr (requires { std::string_view(c.name); }) {
        return case_name_from(c.name, index);
    } else if constexpr (requires { std::string_view(c.what); }) {
        return case_name_from(c.what, index);
    } else if constexpr (requires { std::string_view(c.log); }) {
        return case_name_from(c.log, index);
    } else {
        const std::string printed = ::testing::PrintToString(c);
        // gtest's fallback for a struct without a printer: "8-byte object <...>".
        if (printed.find("-byte object <") != std::string::npos) {
            return case_name_from("", index);
        }
        return case_name_from(printed, index);
    }
}

// For INSTANTIATE_TEST_SUITE_P's fourth argument.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return case_name(info.param, info.index);
    }
};

}  // namespace talvorn::testing
