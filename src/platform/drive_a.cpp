#include "platform/drive_a.hpp"

#include <array>
#include <cstdlib>

namespace talvorn::platform {

namespace {

// Mount points are written with spaces, tabs, newlines and backslashes as \ooo.
std::string unescape_mount_field(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const auto start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        auto end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

bool has_option(std::string_view options, std::string_view wanted) {
    std::size_t at = 0;
    while (at <= options.size()) {
        auto end = options.find(',', at);
        if (end == std::string_view::npos) {
            end = options.size();
        }
        if (options.substr(at, end - at) == wanted) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

bool is_below(const std::string& mount_point, const std::string& parent) {
    return mount_point.size() > parent.size() && mount_point.compare(0, parent.size(), parent) == 0;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

std::vector<MountEntry> parse_mounts(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const auto fields = split_fields(text.substr(at, end - at));
        at = end + 1;
        if (fields.size() < 4) {
            continue;
        }
        mounts.push_back({unescape_mount_field(fields[1]), has_option(fields[3], "ro")});
    }
    return mounts;
}

DriveA locate_drive_a(const DriveAEnvironment& environment, const std::vector<MountEntry>& mounts,
                      const WritableCheck& is_writable) {
    if (environment.drive_a && !environment.drive_a->empty()) {
        return {*environment.drive_a};
    }
    if (!environment.user || environment.user->empty() ||
        environment.user->find('/') != std::string::npos) {
        return {};
    }
    const std::array<std::string, 2> parents = {"/media/" + *environment.user + "/",
                                                "/run/media/" + *environment.user + "/"};
    for (const auto& mount : mounts) {
        if (mount.read_only) {
            continue;
        }
        for (const auto& parent : parents) {
            if (is_below(mount.mount_point, parent) && is_writable(mount.mount_point)) {
                return {mount.mount_point};
            }
        }
    }
    return {};
}

DriveAEnvironment process_drive_a_environment() {
    DriveAEnvironment environment;
    environment.drive_a = variable("TALVORN_DRIVE_A");
    environment.user = variable("USER");
    if (!environment.user || environment.user->empty()) {
        environment.user = variable("LOGNAME");
    }
    return environment;
}

std::vector<MountEntry> read_mounts(FileSystem& fs, const std::string& mounts_path) {
    auto opened = fs.open_read(mounts_path);
    if (!opened.ok()) {
        return {};
    }
    std::string text;
    std::array<char, 4096> buffer;
    for (;;) {
        auto got = fs.read(opened.value, buffer.data(), buffer.size());
        if (!got.ok() || got.value == 0) {
            break;
        }
        text.append(buffer.data(), got.value);
    }
    fs.close(opened.value);
    return parse_mounts(text);
}

DriveA locate_drive_a(FileSystem& fs) {
    return locate_drive_a(
        process_drive_a_environment(), read_mounts(fs),
        [&fs](const std::string& directory) { return fs.is_writable_directory(directory); });
}

}  // namespace talvorn::platform
