// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader thread costs a SPACE: from the byte written to the terminal
// (a pipe here) until the main loop holds its event, against the same byte
// read and decoded on the main thread itself.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench_support.hpp"
#include "platform/clock.hpp"
#include "screen/input_decoder.hpp"
#include "screen/input_reader.hpp"

namespace talvorn::bench {
namespace {

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (pipe(fds) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
    }
    ~Pipe() {
        close(fds[0]);
        close(fds[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void send_space() const {
        const char space = ' ';
        if (write(fds[1], &space, 1) != 1) {
            throw std::runtime_error("cannot write the pipe");
        }
    }
};

void BM_InputReaderHandOver(benchmark::State& state) {
    Pipe pipe;
    platform::SystemClock clock;
    screen::InputReader reader(pipe.fds[0], clock, screen::InputDecoder{}, {});
    reader.start();
    std::vector<screen::InputEvent> events;
    for (auto _ : state) {
        events.clear();
        pipe.send_space();
        // A return from poll does not prove that an event is there: it may have timed out after a
        // second. Only a filled vector ends the iteration.
        while (events.empty()) {
            pollfd woken{reader.wake_fd(), POLLIN, 0};
            poll(&woken, 1, 1000);
            reader.take(events);
        }
        benchmark::DoNotOptimize(events.data());
    }
    // Stopped while the pipe is still open. The locals then go in reverse order, so the
    // descriptors close after the reader is gone.
    reader.stop();
}
BENCHMARK(BM_InputReaderHandOver)->Apply([](benchmark::internal::Benchmark* b) {
    single_shot_distribution(b, 500);
});

void BM_InputReadOnTheMainThread(benchmark::State& state) {
    Pipe pipe;
    platform::SystemClock clock;
    screen::InputDecoder decoder;
    std::vector<screen::InputEvent> events;
    std::array<std::uint8_t, 64> buffer{};
    for (auto _ : state) {
        events.clear();
        pipe.send_space();
        pollfd readable{pipe.fds[0], POLLIN, 0};
        poll(&readable, 1, 1000);
        const ssize_t n = read(pipe.fds[0], buffer.data(), buffer.size());
        // One stamp, taken after the read returns, serves every byte of that read.
        const std::int64_t stamp = clock.monotonic_us();
        for (ssize_t i = 0; i < n; ++i) {
            decoder.feed(buffer[static_cast<std::size_t>(i)], stamp, events);
        }
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_InputReadOnTheMainThread)->Apply([](benchmark::internal::Benchmark* b) {
    single_shot_distribution(b, 500);
});

}  // namespace
}  // namespace talvorn::bench
