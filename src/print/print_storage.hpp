// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace talvorn::print {

// What a job's "RESET" and "HALT" do.
enum class EndMode {
    None,         // "RESET" ends the job
    MultiReport,  // "START" was seen: "RESET" only starts a new page, "HALT" ends the job
    Halt,         // "HALT" was seen
    Copies,       // the copies route has spooled the first request of the job
};

enum class PageFormat { Portrait, Landscape };

// The options the dialog chooses, one set per job.
struct PrintOptions {
    static constexpr std::size_t kFileNameLength = 16;
    static constexpr int kMostCopies = 10;

    int copies = 1;  // 1 to 10, shown as two digits
    bool save_as_text = false;
    std::string text_file_name = padded_file_name("GEREPORT.TXT");  // always 16 characters
    PageFormat page_format = PageFormat::Portrait;
    bool alternate_printer = false;
    bool cancelled = false;

    // A name in its 16-character field, cut or padded with spaces.
    static std::string padded_file_name(std::string_view name) {
        std::string field(name.substr(0, std::min(name.size(), kFileNameLength)));
        field.resize(kFileNameLength, ' ');
        return field;
    }
    // "01" to "10".
    std::string copies_digits() const {
        return std::string{static_cast<char>('0' + copies / 10),
                           static_cast<char>('0' + copies % 10)};
    }
    bool landscape() const { return page_format == PageFormat::Landscape; }
};

// Where the job is, from call to call.
struct JobState {
    bool job_begun = false;
    bool options_chosen = false;
    EndMode end_mode = EndMode::None;
    // The text route and the copies route each keep their own mark, so a job diverted to
    // the junk file after its spool was opened still gets its text file.
    bool text_file_opened = false;
    bool spool_opened = false;
    // Characters 160 to 255 go to the text file as spaces.
    bool plain_text = false;
};

// The module's storage for one job: each job starts from these values.
struct PrintStorage {
    PrintOptions options;
    JobState job;
};

// After a failed printer write the rest of the job goes to "JUNK.TXT" as plain text.
inline void divert_to_junk_file(PrintStorage& storage) {
    storage.job.plain_text = true;
    storage.job.options_chosen = true;
    storage.options.save_as_text = true;
    storage.options.text_file_name = PrintOptions::padded_file_name("JUNK.TXT");
}

}  // namespace talvorn::print
