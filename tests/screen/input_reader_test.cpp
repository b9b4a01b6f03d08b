// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input_reader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/clock.hpp"
#include "screen/terminal_restore.hpp"

namespace talvorn::screen {
namespace {

// The reader on the read end of a pipe, with a listener that records what
// it announces. Waits are bounded waits for an announcement, never sleeps.
struct PipeReader {
    int fds[2] = {-1, -1};
    platform::SystemClock clock;
    std::mutex mutex;
    std::condition_variable announced_cv;
    std::vector<InputEvent> announced;
    std::vector<std::int64_t> announced_at;
    std::atomic<bool> accept_mouse = true;
    std::unique_ptr<InputReader> reader;

    PipeReader() {
        EXPECT_EQ(pipe(fds), 0);
        InputReader::Hooks hooks;
        hooks.accept = [this](const InputEvent& e) {
            return e.kind != InputKind::Mouse || accept_mouse;
        };
        hooks.announce = [this](const InputEvent& e) {
            const std::lock_guard lock(mutex);
            announced.push_back(e);
            announced_at.push_back(clock.monotonic_us());
            announced_cv.notify_all();
        };
        reader = std::make_unique<InputReader>(fds[0], clock, InputDecoder{}, std::move(hooks));
        reader->start();
    }
    ~PipeReader() {
        reader->stop();
        close(fds[0]);
        if (fds[1] >= 0) {
            close(fds[1]);
        }
    }

    void send(std::string_view bytes) const {
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What the main loop gets once the reader's wake-up says there is something.
    std::vector<InputEvent> take() const {
        std::vector<InputEvent> taken;
        pollfd fd{reader->wake_fd(), POLLIN, 0};
        if (poll(&fd, 1, 10'000) == 1) {
            reader->take(taken);
        }
        return taken;
    }

    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        return announced_cv.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return announced.size() >= count; });
    }
};

TEST(InputReader, StampsAndAnnouncesOnArrivalWhileTheMainLoopTakesNothing) {
    PipeReader r;
    const std::int64_t before = r.clock.monotonic_us();
    r.send(" ");
    ASSERT_TRUE(r.wait_for(1));  // announced though nobody called take()
    const std::int64_t stamp = r.announced[0].stamp_us;
    EXPECT_EQ(r.announced[0].key.character, ' ');
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, r.announced_at[0]);

    // The main loop takes it much later: the stamp is still that of the arrival.
    std::vector<InputEvent> taken = r.take();
    ASSERT_EQ(taken.size(), 1U);
    EXPECT_EQ(taken[0].stamp_us, stamp);
    r.reader->take(taken);
    EXPECT_EQ(taken.size(), 1U);
}

TEST(InputReader, ALoneEscapeIsSettledByTheReaderWhenNothingFollows) {
    PipeReader r;
    r.send("\x1b");
    ASSERT_TRUE(r.wait_for(1));
    EXPECT_EQ(r.announced[0].key.name, KeyName::Escape);
    // Settled by time: at least the escape delay after its own stamp.
    EXPECT_GE(r.announced_at[0] - r.announced[0].stamp_us, DecoderTiming{}.escape_us);
}

TEST(InputReader, DroppedEventsAreNeitherAnnouncedNorQueued) {
    PipeReader r;
    r.accept_mouse = false;
    r.send("\x1b[<0;5;5Mk");
    ASSERT_TRUE(r.wait_for(1));
    const std::vector<InputEvent> taken = r.take();
    ASSERT_EQ(taken.size(), 1U);
    EXPECT_EQ(taken[0].key.character, 'k');
    EXPECT_EQ(r.announced.size(), 1U);
}

TEST(InputReader, StopEndsAWaitingReaderAndCanBeCalledTwice) {
    PipeReader r;
    r.reader->stop();
    r.reader->stop();
    r.send("z");  // nobody reads it any more
    std::vector<InputEvent> taken;
    r.reader->take(taken);
    EXPECT_TRUE(taken.empty());
    r.reader->start();  // and starts again
    ASSERT_TRUE(r.wait_for(1));
    EXPECT_EQ(r.announced[0].key.character, 'z');
}

// The terminal went away (end of input): the reader asks the program to end,
// as SIGHUP would, and stops reading.
TEST(InputReader, TheEndOfTheTerminalAsksForTermination) {
    install_signal_handlers();  // for the wake-up the request sends
    {
        PipeReader r;
        r.send("q");
        close(r.fds[1]);
        r.fds[1] = -1;
        pollfd woken{signal_wake_fd(), POLLIN, 0};
        ASSERT_EQ(poll(&woken, 1, 10'000), 1);
        EXPECT_TRUE(termination_requested());
        EXPECT_EQ(r.take().size(), 1U);  // what came before the end is kept
    }
    remove_signal_handlers();
}

}  // namespace
}  // namespace talvorn::screen
