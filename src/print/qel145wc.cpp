// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/qel145wc.hpp"

#include "print/print_options_dialog.hpp"

namespace talvorn::print {

Qel145wc::Qel145wc(screen::ScreenServices& screen, platform::PrinterRoutines& printer,
                   platform::FileSystem& files, std::filesystem::path working_directory,
                   std::optional<std::filesystem::path> failure_log)
    : screen_(screen),
      printer_route_(printer, screen, storage_),
      text_route_(files, screen, working_directory, storage_, std::move(failure_log)),
      copies_route_(files, screen, working_directory, storage_, printer_route_) {}

Qel145wc::~Qel145wc() = default;

void Qel145wc::set_results_file_name(std::string_view name) {
    results_file_name_ = std::string(name);
}

int Qel145wc::call(PrintRequest& request) {
    JobState& job = storage_.job;
    const RequestWords words = read_request(request);
    // Returns before `job_begun` is set, so the dialog still waits for the next request.
    if (words.command == Command::Start) {
        job.end_mode = EndMode::MultiReport;
        return 0;
    }
    if (words.command == Command::Halt) {
        // With no job begun there is nothing to end, so the dialog must not appear for this word.
        if (!job.job_begun) {
            return 0;
        }
        job.end_mode = EndMode::Halt;
    }
    job.job_begun = true;
    if (!job.options_chosen) {
        // The call that shows the dialog is not dispatched, so its own line is not printed. A web
        // request skips the dialog and falls through to the dispatch below in the same call.
        if (words.command != Command::Web) {
            run_dialog(request);
            return 0;
        }
        job.options_chosen = true;
        job.plain_text = true;
        storage_.options.text_file_name = PrintOptions::padded_file_name("WEB.TXT");
        storage_.options.save_as_text = true;
    }
    dispatch(request, words);
    return 0;
}

void Qel145wc::run_dialog(PrintRequest& request) {
    PrintOptionsDialog(screen_, storage_.options, results_file_name_).run();
    storage_.job.options_chosen = true;
    if (storage_.options.landscape()) {
        request.set_command("LAND");
    }
    if (storage_.options.cancelled) {
        request.set_command("CANCEL");
        return;
    }
    if (!storage_.options.save_as_text && !printer_route_.open(request)) {
        // Nothing can be printed: every later call of this job replies "CANCEL" too.
        storage_.options.cancelled = true;
    }
}

void Qel145wc::dispatch(PrintRequest& request, const RequestWords& words) {
    if (storage_.options.cancelled) {
        request.set_command("CANCEL");
        return;
    }
    // Saving as text wins over the number of copies: with 3 copies and a text file chosen, the
    // lines go to the file once.
    if (storage_.options.save_as_text) {
        text_route_.handle(request, words);
    } else if (storage_.options.copies > 1) {
        copies_route_.handle(request, words);
    } else {
        printer_route_.handle(request, words, EndAction::ByEndMode);
    }
}

std::unique_ptr<PrintModule> make_print_module(screen::ScreenServices& screen,
                                               platform::PrinterRoutines& printer,
                                               platform::FileSystem& files,
                                               std::filesystem::path working_directory,
                                               std::optional<std::filesystem::path> failure_log) {
    return std::make_unique<Qel145wc>(screen, printer, files, std::move(working_directory),
                                      std::move(failure_log));
}

}  // namespace talvorn::print
