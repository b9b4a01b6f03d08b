// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty/space_stages.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/space_trace.hpp"
#include "pty/pty_child.hpp"

namespace talvorn::bench {

namespace {

double ms_between(std::int64_t from_us, std::int64_t to_us) {
    return static_cast<double>(to_us - from_us) / 1000.0;
}

double middle(std::vector<double> values) {
    return percentile(std::move(values), 50);
}

std::vector<platform::SpaceStages> read_records(const std::filesystem::path& trace) {
    std::ifstream in(trace, std::ios::binary);
    std::vector<platform::SpaceStages> records;
    platform::SpaceStages record;
    while (in.read(reinterpret_cast<char*>(&record), sizeof record)) {
        records.push_back(record);
    }
    return records;
}

}  // namespace

std::vector<PressStages> pair_space_stages(const std::filesystem::path& trace,
                                           const std::vector<PressSeen>& presses) {
    const auto records = read_records(trace);
    std::vector<PressStages> out(presses.size());
    const std::size_t n = std::min(records.size(), presses.size());
    for (std::size_t i = 0; i < n; ++i) {
        const platform::SpaceStages& r = records[i];
        const PressSeen& p = presses[i];
        // The screen may show the place before the frame's last write
        // returned, so written_to_seen can be below zero; the stages still
        // sum to the whole.
        if (!platform::stages_in_order(r) || r.arrival_us < p.written_us) {
            continue;  // a sync that failed, or a record that is not this press's
        }
        const std::array<std::int64_t, kSpaceStageNames.size() + 1> stamps = {
            p.written_us, r.arrival_us, r.durable_us, r.taken_us,
            r.drawn_us,   r.written_us, p.seen_us,
        };
        out[i].traced = true;
        for (std::size_t s = 0; s < kSpaceStageNames.size(); ++s) {
            out[i].ms[s] = ms_between(stamps[s], stamps[s + 1]);
        }
    }
    return out;
}

void add_space_stages(const std::filesystem::path& trace, const std::vector<PressSeen>& presses,
                      Figures& out, const std::string& prefix) {
    const std::vector<PressStages> paired = pair_space_stages(trace, presses);
    std::array<std::vector<double>, kSpaceStageNames.size()> stages;
    std::vector<double> whole;
    for (std::size_t i = 0; i < paired.size(); ++i) {
        if (!paired[i].traced) {
            continue;
        }
        for (std::size_t s = 0; s < kSpaceStageNames.size(); ++s) {
            stages[s].push_back(paired[i].ms[s]);
        }
        whole.push_back(ms_between(presses[i].written_us, presses[i].seen_us));
    }
    out[prefix + "traced"] = static_cast<double>(whole.size());
    out[prefix + "trace_records"] = static_cast<double>(read_records(trace).size());
    for (std::size_t s = 0; s < kSpaceStageNames.size(); ++s) {
        const std::string name = prefix + "stage_" + kSpaceStageNames[s];
        out[name + "_ms_median"] = middle(stages[s]);
        out[name + "_ms_p99"] = percentile(stages[s], 99);
    }
    out[prefix + "traced_ms_median"] = middle(whole);
    out[prefix + "traced_ms_p99"] = percentile(whole, 99);
}

void measure_fdatasync_baseline(const std::filesystem::path& directory, int count, Figures& out) {
    const std::filesystem::path path = directory / "fdatasync-baseline";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path.string());
    }
    const std::string line(48, 'a');
    auto append_and_sync = [&] {
        const std::int64_t before = now_us();
        if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
            ::fdatasync(fd) != 0) {
            ::close(fd);
            throw std::runtime_error("cannot append and fdatasync " + path.string());
        }
        return ms_between(before, now_us());
    };
    // Back to back, the disk and the processor are kept busy; a SPACE's sync
    // comes after a pause, like the echo baseline's, and costs more for it.
    std::vector<double> back_to_back;
    for (int i = 0; i < count; ++i) {
        back_to_back.push_back(append_and_sync());
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int64_t> pause(kPauseMinUs, kPauseMaxUs);
    std::vector<double> paused;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        paused.push_back(append_and_sync());
    }
    ::close(fd);
    std::filesystem::remove(path);
    out["baseline_fdatasync_ms_median"] = middle(paused);
    out["baseline_fdatasync_ms_p99"] = percentile(paused, 99);
    out["baseline_fdatasync_back_to_back_ms_median"] = middle(back_to_back);
    out["baseline_fdatasync_back_to_back_ms_p99"] = percentile(back_to_back, 99);
}

}  // namespace talvorn::bench
