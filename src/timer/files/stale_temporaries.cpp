// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/files/stale_temporaries.hpp"

#include <string>
#include <vector>

#include "platform/journal_names.hpp"
#include "platform/typed_file_name.hpp"
#include "timer/files/results_file.hpp"

namespace talvorn::timer {

void remove_stale_temporaries(platform::FileSystem& files, const std::filesystem::path& folder,
                              std::string_view file_save_name) {
    std::vector<std::string> written = {std::string(kTemporaryResultsName),
                                        std::string(platform::kDefaultReportFileName), "WEB.TXT",
                                        "JUNK.TXT", "QEL145N.DAT"};
    if (const std::string results = typed_file_name(file_save_name); !results.empty()) {
        written.push_back(results);
    }
    const auto names = files.list_directory(folder.empty() ? "." : folder.string());
    for (const std::string& name : names.value) {
        for (const std::string& target : written) {
            if (platform::is_temporary_of(name, target)) {
                const std::filesystem::path path = folder / name;
                const auto info = files.lstat(path.string());
                if (info.ok() && info.value.type != platform::FileType::Directory) {
                    files.unlink(path.string());  // a link goes by name, never followed
                }
                break;
            }
        }
    }
}

}  // namespace talvorn::timer
