// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvorn::bench {

// The 99th percentile (nearest rank) of the repetitions' times.
inline double percentile_99(const std::vector<double>& values) {
    if (values.empty()) {
        return 0.0;
    }
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// One timed operation per repetition, so that the repetitions are the
// operation's own distribution: run-all reads their median and 99th percentile.
inline void single_shot_distribution(benchmark::internal::Benchmark* b, int repetitions) {
    b->Iterations(1)
        ->Repetitions(repetitions)
        ->ComputeStatistics("p99", percentile_99)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}

// Operations too short to time one by one: many per repetition; the
// repetitions give the median of the mean time per operation.
inline void repeated_mean(benchmark::internal::Benchmark* b) {
    b->Repetitions(9)
        ->MinTime(0.05)
        ->ComputeStatistics("p99", percentile_99)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kNanosecond);
}

// A fresh directory on the real file system, removed afterwards.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "talvorn-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a scratch directory");
        }
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace talvorn::bench
