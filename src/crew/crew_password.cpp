// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/crew_password.hpp"

#include <cstdlib>

#include "platform/private_file.hpp"

namespace talvorn::crew {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// A file's password is its first line: an editor's line end is not part of it.
std::string first_line(std::string text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) {
        text.resize(end);
    }
    return text;
}

}  // namespace

PasswordSource password_source_from_environment() {
    return PasswordSource{variable(kPasswordVariable), variable(kPasswordFileVariable)};
}

PasswordResult read_crew_password(const PasswordSource& source) {
    if (source.password && source.password_file) {
        return {std::nullopt, std::string("both ") + kPasswordVariable + " and " +
                                  kPasswordFileVariable + " are set: set only one"};
    }
    if (source.password) {
        if (source.password->empty()) {
            return {std::nullopt, std::string(kPasswordVariable) + " is set but empty"};
        }
        return {*source.password, {}};
    }
    if (source.password_file) {
        if (source.password_file->empty()) {
            return {std::nullopt, std::string(kPasswordFileVariable) + " is set but empty"};
        }
        platform::PrivateFileRead read = platform::read_private_file(*source.password_file);
        if (!read.text) {
            return {std::nullopt, "crew password file " + read.problem};
        }
        std::string password = first_line(std::move(*read.text));
        if (password.empty()) {
            return {std::nullopt, "crew password file " + *source.password_file + " is empty"};
        }
        return {std::move(password), {}};
    }
    return {};
}

}  // namespace talvorn::crew
