// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace talvorn::testing {

// Runs with a time zone given by a POSIX rule, so no zone files are needed;
// the zone before it comes back at the end of the scope.
class InTimeZone {
  public:
    explicit InTimeZone(const char* rule) {
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
        }
        ::setenv("TZ", rule, 1);
        ::tzset();
    }
    ~InTimeZone() {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    InTimeZone(const InTimeZone&) = delete;
    InTimeZone& operator=(const InTimeZone&) = delete;

  private:
    std::optional<std::string> saved_;
};

}  // namespace talvorn::testing
