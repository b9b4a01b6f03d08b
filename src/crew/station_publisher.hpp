// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crew/journal_shelf.hpp"
#include "crew/publish_plan.hpp"
#include "crew/redis_connection.hpp"
#include "crew/station_role.hpp"

namespace talvorn::crew {

// What the station's mark says about its stream.
enum class CrewLink {
    Connecting,  // no answer yet
    Connected,   // the stream holds every synced line, or is being sent the rest
    Offline,     // the server cannot be reached or stopped answering: retried
    Refused,     // the server said no (password, not a Redis, the key): retried slowly
    NameInUse,   // another running station holds this station's name: nothing is sent
};

struct CrewStatus {
    CrewLink link = CrewLink::Connecting;
    // Journal lines not yet in the stream: while connected, and while offline
    // the lines journalled since the last the stream was known to hold (0
    // when this run has not yet seen the stream).
    std::uint64_t behind = 0;
    std::string problem;  // why offline or refused, never the password
};

struct PublisherOptions {
    ConnectOptions connect;
    // How long after a failure the next try comes, and how often a station in
    // step asks the server whether it still holds the stream.
    std::chrono::milliseconds retry{1000};
    std::size_t batch = 128;  // journal lines sent in one round trip
    // How long the station's claim on its name outlives its last renewal: a
    // station killed outright frees its name this long after.
    std::chrono::milliseconds name_claim{5000};
};

// Copies a station's journal to its stream on a thread of its own. It reads
// the journal files, never the lines in memory, and after any cut asks the
// stream where it ends (publish_plan.hpp), so what the stream holds is always
// the journal's lines in order, each once. The journal's writer only calls
// wake(), which never blocks: the network never holds up a SPACE.
class StationPublisher {
  public:
    // `scope_floor`: the number the race now unfinished has (or the next one
    // will have): with a stream that knows none of the station's journals,
    // publishing begins there, never with an old archive.
    StationPublisher(StationSettings settings, std::optional<std::string> password,
                     JournalShelf& shelf, long long scope_floor, PublisherOptions options = {});
    // Sends what the journal still holds when the server answers, then stops.
    ~StationPublisher();
    StationPublisher(const StationPublisher&) = delete;
    StationPublisher& operator=(const StationPublisher&) = delete;

    // A journal line was synced (or the journal was archived). Safe from any
    // thread; a write to an eventfd that cannot block.
    void wake() noexcept;

    CrewStatus status() const;
    // Passes over the journal finished since start, for tests that wait for one.
    std::uint64_t passes() const { return passes_.load(); }
    // Entries the server refused as not above the stream's end (a resend).
    std::uint64_t duplicates_refused() const { return duplicates_.load(); }

  private:
    // NameInUse keeps the connection and asks again at the next round.
    enum class PassResult { Done, Again, LinkLost, Refused, NameInUse };

    void run();
    void connect();
    PassResult publish_pass();
    // The stream's tip; Done with none for an empty stream, else why not.
    PassResult read_tip(std::optional<StreamTip>& tip);
    // Takes or renews the claim on the station's name.
    PassResult claim_name();
    // While offline: the lines journalled since the stream's last known line.
    void count_offline_backlog();
    PassResult send_step(const ShelfJournal& journal, const PublishStep& step);
    void set_status(CrewLink link, std::uint64_t behind, std::string problem);
    void drop_connection();
    bool wait_for_wake(std::chrono::milliseconds timeout);

    const StationSettings settings_;
    const std::optional<std::string> password_;
    JournalShelf& shelf_;
    const long long scope_floor_;
    const PublisherOptions options_;
    const std::string journal_key_;

    int wake_fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> passes_{0};
    std::atomic<std::uint64_t> duplicates_{0};

    mutable std::mutex status_mutex_;  // held only to copy the status, never across the network
    CrewStatus status_;
    std::atomic<std::uint64_t> behind_{0};

    const std::string claim_key_;
    const std::string instance_;  // this station's holder id, in the claim on the name

    // What the stream was last known to hold (the thread's own).
    bool tip_known_ = false;
    std::optional<StreamTip> known_tip_;

    std::unique_ptr<RedisConnection> connection_;  // the thread's own
    std::thread thread_;                           // last: started once everything above exists
};

}  // namespace talvorn::crew
