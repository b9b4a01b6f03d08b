// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty/timer_run.hpp"

#include <cstdlib>
#include <stdexcept>

namespace talvorn::bench {

namespace {

// Runs the timer in a scratch directory and keeps a screen model in step with its output.
// Everything read passes through read_once, which feeds the screen and, while recording, logs a
// chunk; wait_for and pump_until are loops around it. The model therefore only advances while one
// of those two runs. The free functions at the end test for painted screens and build the text and
// line numbers to look for on them.
std::filesystem::path make_scratch_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvorn-pty-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch directory");
    }
    return pattern;
}

}  // namespace

TimerRun::TimerRun(const std::string& program, std::string term,
                   std::map<std::string, std::string> environment,
                   std::vector<std::string> arguments)
    : directory_(make_scratch_directory()) {
    std::filesystem::create_directory(directory_ / "state");
    ChildOptions options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = std::move(environment);
    options.environment["TERM"] = std::move(term);
    options.environment["XDG_STATE_HOME"] = (directory_ / "state").string();
    // LINES and COLUMNS would override the terminal's own size.
    options.unset = {"LINES", "COLUMNS", "TALVORN_DRIVE_A", "TALVORN_PRINT_FILE"};
    options.working_directory = directory_.string();
    spawned_us_ = now_us();
    child_ = std::make_unique<PtyChild>(options);
}

TimerRun::~TimerRun() {
    // The program is killed and reaped before its directory goes, so it cannot write files there
    // during the removal.
    child_.reset();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

void TimerRun::read_once(std::int64_t timeout_us) {
    buffer_.clear();
    if (child_->read_some(buffer_, timeout_us) == 0) {
        return;
    }
    screen_.feed(buffer_);
    if (recording_) {
        chunks_.push_back(OutputChunk{child_->last_read_us(), buffer_.size()});
    }
}

std::int64_t TimerRun::wait_for(const std::function<bool(const VtScreen&)>& done,
                                std::int64_t timeout_us, const std::string& what) {
    const std::int64_t deadline = now_us() + timeout_us;
    // The test runs before any read, so a screen that already satisfies it returns at once with
    // the stamp of an earlier read, or 0 if nothing has been read yet. It also runs before the
    // hang-up check, so a condition met by the program's last output still succeeds.
    while (!done(screen_)) {
        const std::int64_t left = deadline - now_us();
        if (left <= 0 || child_->hung_up()) {
            throw std::runtime_error(
                (left <= 0 ? "timed out waiting for " : "the timer ended before ") + what +
                "; the screen:\n" + screen_.dump());
        }
        read_once(left);
    }
    return child_->last_read_us();
}

void TimerRun::pump_until(std::int64_t instant_us) {
    for (std::int64_t left = instant_us - now_us(); left > 0 && !child_->hung_up();
         left = instant_us - now_us()) {
        read_once(left);
    }
}

void TimerRun::click(int line, int column, int sgr_button) {
    // SGR mouse reports put the column before the line, both counted from 1, and end in M for a
    // press and m for a release. click(12, 40) sends 0;40;12 in both.
    const std::string place =
        std::to_string(sgr_button) + ";" + std::to_string(column) + ";" + std::to_string(line);
    child_->write("\x1b[<" + place + "M\x1b[<" + place + "m");
}

bool setup_screen_painted(const VtScreen& screen) {
    // Lengths count screen cells, not bytes: a box corner is one cell but three bytes in UTF-8.
    return screen.text(15, 6, 20) == "Race Name(Optional):" && screen.text(2, 4, 1) == "┌" &&
           screen.text(2, 77, 1) == "┐" && screen.text(20, 4, 1) == "└" &&
           screen.text(20, 77, 1) == "┘" && screen.text(19, 50, 8) == " * OK * " &&
           screen.text(16, 27, 11) == "TALVORN.TXT" && screen.text(15, 71, 4) == "0001";
}

bool timing_screen_painted(const VtScreen& screen) {
    return screen.text(25, 71, 8) == "ESC-EXIT" && screen.text(4, 65, 12) == "│  00:00.0 │" &&
           screen.text(23, 59, 1) == "└" && screen.text(1, 1, 4) == "   1" &&
           screen.text(8, 53, 4) == " 333";
}

std::string place_form(int place) {
    // Only the last three digits are kept so the width holds: 7 gives two spaces and 7, and 1007
    // gives the same.
    std::string digits = std::to_string(place % 1000);
    return std::string(3 - digits.size(), ' ') + digits;
}

std::string bib_form(int bib) {
    // Bib 10234 becomes a space and 234.
    std::string digits = std::to_string(bib % 10000);
    return std::string(4 - digits.size(), ' ') + digits;
}

int panel_line_of(int place) {
    return place <= 10 ? 11 + place : 21;
}

}  // namespace talvorn::bench
