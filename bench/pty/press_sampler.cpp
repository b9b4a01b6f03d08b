// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty/press_sampler.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace talvorn::bench {

namespace {

std::string read_small(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ThreadCounts read_thread(const std::string& folder) {
    ThreadCounts counts;
    std::istringstream schedstat(read_small(folder + "/schedstat"));
    long long run = 0;
    long long queued = 0;
    if (schedstat >> run >> queued) {
        counts.run_ns = run;
        counts.queued_ns = queued;
    }
    // stat: after the name in parentheses, field 10 is minflt, 12 majflt.
    const std::string stat = read_small(folder + "/stat");
    const auto after_name = stat.rfind(')');
    if (after_name != std::string::npos) {
        std::istringstream fields(stat.substr(after_name + 2));
        std::string field;
        for (int i = 3; i <= 12 && fields >> field; ++i) {
            if (i == 10) {
                counts.minor_faults = std::atoll(field.c_str());
            } else if (i == 12) {
                counts.major_faults = std::atoll(field.c_str());
            }
        }
    }
    std::istringstream status(read_small(folder + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            counts.voluntary_switches = std::atoll(line.c_str() + 24);
        } else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            counts.forced_switches = std::atoll(line.c_str() + 27);
        }
    }
    return counts;
}

// "some avg10=... total=N": N, the microseconds some task stalled.
std::int64_t pressure_total(const char* path) {
    const std::string text = read_small(path);
    const auto at = text.find("total=");
    return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + 6);
}

std::int64_t steal_ticks() {
    std::istringstream stat(read_small("/proc/stat"));
    std::string name;
    long long value = 0;
    stat >> name;  // "cpu": user nice system idle iowait irq softirq steal
    for (int i = 0; i < 8 && stat >> value; ++i) {
        if (i == 7) {
            return value;
        }
    }
    return 0;
}

// diskstats: major minor name, then reads (4 fields), writes completed,
// merged, sectors written, ms writing, ..., flushes completed (field 15).
void read_disk(const DiskNumbers& disk, PressSample& sample) {
    std::istringstream stats(read_small("/proc/diskstats"));
    std::string line;
    while (std::getline(stats, line)) {
        std::istringstream fields(line);
        unsigned major = 0;
        unsigned minor = 0;
        std::string name;
        if (!(fields >> major >> minor >> name) || major != disk.major || minor != disk.minor) {
            continue;
        }
        long long value = 0;
        for (int i = 1; i <= 15 && fields >> value; ++i) {
            if (i == 7) {
                sample.disk_sectors_written = value;
            } else if (i == 15) {
                sample.disk_flushes = value;
            }
        }
        return;
    }
}

double ms(std::int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

}  // namespace

DiskNumbers disk_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return {major(info.st_dev), minor(info.st_dev)};
}

PressSample sample_press(pid_t timer, const DiskNumbers& disk) {
    PressSample sample;
    const std::string tasks = "/proc/" + std::to_string(timer) + "/task";
    if (DIR* folder = ::opendir(tasks.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            sample.timer_threads[static_cast<pid_t>(std::atoi(entry->d_name))] =
                read_thread(tasks + "/" + entry->d_name);
        }
        ::closedir(folder);
    }
    sample.harness = read_thread("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)));
    sample.machine_cpu_stall_us = pressure_total("/proc/pressure/cpu");
    sample.machine_io_stall_us = pressure_total("/proc/pressure/io");
    sample.machine_steal_ticks = steal_ticks();
    read_disk(disk, sample);
    return sample;
}

PressCounts counts_between(const PressSample& before, const PressSample& after) {
    PressCounts counts;
    for (const auto& [tid, then] : after.timer_threads) {
        const auto earlier = before.timer_threads.find(tid);
        const ThreadCounts first = earlier == before.timer_threads.end() ? then : earlier->second;
        const double queued = ms(then.queued_ns - first.queued_ns);
        counts.timer_queued_ms = std::max(counts.timer_queued_ms, queued);
        counts.timer_queued_total_ms += queued;
        counts.timer_minor_faults += then.minor_faults - first.minor_faults;
        counts.timer_major_faults += then.major_faults - first.major_faults;
        counts.timer_forced_switches += then.forced_switches - first.forced_switches;
    }
    counts.harness_queued_ms = ms(after.harness.queued_ns - before.harness.queued_ns);
    counts.machine_cpu_stall_ms =
        static_cast<double>(after.machine_cpu_stall_us - before.machine_cpu_stall_us) / 1000.0;
    counts.machine_io_stall_ms =
        static_cast<double>(after.machine_io_stall_us - before.machine_io_stall_us) / 1000.0;
    const double tick_ms = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    counts.machine_steal_ms =
        static_cast<double>(after.machine_steal_ticks - before.machine_steal_ticks) * tick_ms;
    counts.disk_written_mb =
        static_cast<double>(after.disk_sectors_written - before.disk_sectors_written) * 512 / 1e6;
    counts.disk_flushes = after.disk_flushes - before.disk_flushes;
    return counts;
}

}  // namespace talvorn::bench
