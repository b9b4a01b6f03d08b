// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/crew_copy.hpp"

#include <algorithm>

#include "platform/atomic_file_writer.hpp"
#include "results/whole_file.hpp"

namespace talvorn::results {

namespace {

constexpr std::string_view kHeading = "TALVORN CREW STREAM 1 ROLE ";
constexpr std::string_view kExtension = ".stream";

std::string copy_path(const std::string& folder, const std::string& station) {
    return folder + "/" + station + std::string(kExtension);
}

}  // namespace

std::string copy_folder(const std::string& crew) {
    return "crew-" + crew;
}

std::variant<StationCopy, InputError> load_copy(platform::FileSystem& fs, const std::string& folder,
                                                const std::string& station) {
    const std::string path = copy_path(folder, station);
    auto bytes = read_whole_file(fs, path);
    if (auto* error = std::get_if<InputError>(&bytes)) {
        return *error;
    }
    const std::string& text = std::get<std::string>(bytes);
    StationCopy copy;
    copy.name = station;
    std::size_t at = 0;
    int number = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++number;
        if (number == 1) {
            if (!line.starts_with(kHeading)) {
                return InputError{path, 1, "not a copy of a crew station's stream"};
            }
            copy.role = std::string(line.substr(kHeading.size()));
            continue;
        }
        const std::size_t space = line.find(' ');
        const auto id = crew::parse_entry_id(line.substr(0, space));
        if (space == std::string_view::npos || !id ||
            (!copy.entries.empty() && !(copy.entries.back().id < *id))) {
            return InputError{path, number, "not an entry of a crew station's stream"};
        }
        copy.entries.push_back({*id, std::string(line.substr(space + 1))});
    }
    if (number == 0) {
        return InputError{path, 0, "the copy is empty"};
    }
    return copy;
}

std::vector<std::string> copied_stations(platform::FileSystem& fs, const std::string& folder) {
    std::vector<std::string> names;
    auto listed = fs.list_directory(folder);
    if (!listed.ok()) {
        return names;
    }
    for (const std::string& file : listed.value) {
        if (file.size() > kExtension.size() && file.ends_with(kExtension)) {
            const std::string name = file.substr(0, file.size() - kExtension.size());
            if (crew::is_valid_name(name)) {
                names.push_back(name);
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> save_copy(platform::FileSystem& fs, const std::string& folder,
                                     const StationCopy& copy) {
    const auto made = fs.make_directory(folder, 0700);
    if (!made.ok() && !fs.is_writable_directory(folder)) {
        return folder + ": cannot make the crew's copy folder";
    }
    std::string text = std::string(kHeading) + copy.role + "\n";
    for (const auto& entry : copy.entries) {
        text += crew::entry_id_text(entry.id) + " " + entry.line + "\n";
    }
    platform::AtomicFileWriter writer(fs);
    if (!(writer.open(copy_path(folder, copy.name)) && writer.write(text) && writer.commit())) {
        return writer.error() ? writer.error()->describe()
                              : "cannot write " + copy_path(folder, copy.name);
    }
    return std::nullopt;
}

}  // namespace talvorn::results
