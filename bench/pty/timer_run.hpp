// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pty/pty_child.hpp"
#include "pty/vt_screen.hpp"

namespace talvorn::bench {

// One read of the program's output: when it came and how many bytes.
struct OutputChunk {
    std::int64_t stamp_us = 0;
    std::size_t bytes = 0;
};

// The real timer on an 80 x 25 pseudo-terminal of its own under
// TERM=xterm-256color, in a fresh working directory with its own state
// directory. Keeps a screen model of everything the timer draws.
class TimerRun {
  public:
    explicit TimerRun(const std::string& program, std::string term = "xterm-256color",
                      std::map<std::string, std::string> environment = {},
                      std::vector<std::string> arguments = {});
    ~TimerRun();
    TimerRun(const TimerRun&) = delete;
    TimerRun& operator=(const TimerRun&) = delete;

    PtyChild& child() { return *child_; }
    const VtScreen& screen() const { return screen_; }
    const std::filesystem::path& directory() const { return directory_; }
    std::int64_t spawned_us() const { return spawned_us_; }

    // Reads output until `done` holds for the screen; returns the stamp of the
    // read after which it held. Throws with a screen dump after timeout_us.
    std::int64_t wait_for(const std::function<bool(const VtScreen&)>& done, std::int64_t timeout_us,
                          const std::string& what);
    // Keeps reading output until the given monotonic instant.
    void pump_until(std::int64_t instant_us);

    // What the terminal sends: a press and its release (SGR button 0 left,
    // 2 right) as one write, and plain keys.
    void click(int line, int column, int sgr_button = 0);
    void key(std::string_view bytes) { child_->write(bytes); }

    // Every read is kept here while recording is on.
    void record(bool on) { recording_ = on; }
    std::vector<OutputChunk>& chunks() { return chunks_; }

  private:
    void read_once(std::int64_t timeout_us);

    std::filesystem::path directory_;
    std::unique_ptr<PtyChild> child_;
    VtScreen screen_{25, 80};
    std::int64_t spawned_us_ = 0;
    bool recording_ = false;
    std::vector<OutputChunk> chunks_;
    std::string buffer_;
};

// Screen tests the figures wait on.
bool setup_screen_painted(const VtScreen& screen);
bool timing_screen_painted(const VtScreen& screen);

// 3 characters, right-aligned: the place form of the results panel.
std::string place_form(int place);
// 4 characters, right-aligned: the bib form.
std::string bib_form(int bib);
// Screen line of place n in a results column once it is the newest entry.
int panel_line_of(int place);

}  // namespace talvorn::bench
