// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace talvorn::crew {

inline constexpr const char* kPasswordVariable = "TALVORN_CREW_PASSWORD";
inline constexpr const char* kPasswordFileVariable = "TALVORN_CREW_PASSWORD_FILE";

// Where the password may come from: never the command line, where `ps` shows it.
struct PasswordSource {
    std::optional<std::string> password;       // TALVORN_CREW_PASSWORD
    std::optional<std::string> password_file;  // TALVORN_CREW_PASSWORD_FILE
};

PasswordSource password_source_from_environment();

// No password (connect without AUTH), a password, or a plain message saying
// why none can be used. The message never holds the password.
struct PasswordResult {
    std::optional<std::string> password;
    std::string error;
};

PasswordResult read_crew_password(const PasswordSource& source);

}  // namespace talvorn::crew
