// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace talvorn::bench {

// What the kernel counted for one thread: time on a processor, time runnable
// but waiting for one (the run queue), page faults, and switches it chose
// (a sleep, a lock, I/O) or was made to take (preempted).
struct ThreadCounts {
    std::int64_t run_ns = 0;
    std::int64_t queued_ns = 0;
    std::int64_t minor_faults = 0;
    std::int64_t major_faults = 0;
    std::int64_t voluntary_switches = 0;
    std::int64_t forced_switches = 0;
};

// One look at the timer's threads (by thread id), the harness's own thread
// and the machine: how long some runnable task waited for a processor
// (pressure stall, microseconds), some task waited for I/O, the time the
// hypervisor took the machine's processors away (steal, clock ticks), and
// what the disk under the timer's files has written and flushed for
// everyone (the timer's own share of it is a few hundred bytes a press).
struct PressSample {
    std::map<pid_t, ThreadCounts> timer_threads;
    ThreadCounts harness;
    std::int64_t machine_cpu_stall_us = 0;
    std::int64_t machine_io_stall_us = 0;
    std::int64_t machine_steal_ticks = 0;
    std::int64_t disk_sectors_written = 0;
    std::int64_t disk_flushes = 0;
};

// The disk holding `path`, as /proc/diskstats names it by its numbers.
struct DiskNumbers {
    unsigned major = 0;
    unsigned minor = 0;
};
DiskNumbers disk_of(const std::string& path);

// Reads /proc: a few small files, well under a millisecond.
PressSample sample_press(pid_t timer, const DiskNumbers& disk);

// What happened between two looks, for one press.
struct PressCounts {
    double timer_queued_ms = 0;        // the most any one timer thread waited runnable
    double timer_queued_total_ms = 0;  // summed over its threads
    std::int64_t timer_minor_faults = 0;
    std::int64_t timer_major_faults = 0;
    std::int64_t timer_forced_switches = 0;
    double harness_queued_ms = 0;
    double machine_cpu_stall_ms = 0;
    double machine_io_stall_ms = 0;
    double machine_steal_ms = 0;
    double disk_written_mb = 0;  // by the whole machine
    std::int64_t disk_flushes = 0;
};

PressCounts counts_between(const PressSample& before, const PressSample& after);

}  // namespace talvorn::bench
