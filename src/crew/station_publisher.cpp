// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/station_publisher.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "platform/boot_id.hpp"

namespace talvorn::crew {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kNotAbove = "equal or smaller";
// A refusal is the operator's to mend; asking again often helps no one.
constexpr int kRefusedRetryFactor = 5;

// The value of `name` among an entry's field/value pairs.
const std::string* field(const RedisReply& fields, std::string_view name) {
    for (std::size_t i = 0; i + 1 < fields.elements.size(); i += 2) {
        if (fields.elements[i].text == name) {
            return &fields.elements[i + 1].text;
        }
    }
    return nullptr;
}

// An XRANGE/XREVRANGE entry: [id, [field, value, ...]].
bool is_entry(const RedisReply& entry) {
    return entry.kind == RedisReply::Kind::Array && entry.elements.size() == 2 &&
           entry.elements[1].kind == RedisReply::Kind::Array;
}

// Takes the claim when it is free or already this run's, renewing its expiry;
// in one step on the server, so two stations never both hold it.
constexpr std::string_view kClaimScript =
    "local held = redis.call('GET', KEYS[1]) "
    "if held == false or held == ARGV[1] then "
    "redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return 1 end "
    "return 0";

// Who holds the name: this boot of this machine and this state folder. The
// folder's lock lets one run at a time use it, so a claim with the same
// holder is this station's own from a run that was killed, and is taken over
// at once. The folder goes as a hash: the server need not learn its path.
std::string claim_holder(const std::filesystem::path& state_directory) {
    std::string boot = platform::read_boot_id();
    if (boot.empty()) {
        std::random_device entropy;
        char text[17];
        std::snprintf(text, sizeof text, "%08x%08x", entropy(), entropy());
        boot = text;
    }
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const char c : std::filesystem::absolute(state_directory).lexically_normal().string()) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char folder[17];
    std::snprintf(folder, sizeof folder, "%016llx", static_cast<unsigned long long>(hash));
    return boot + "/" + folder;
}

}  // namespace

StationPublisher::StationPublisher(StationSettings settings, std::optional<std::string> password,
                                   JournalShelf& shelf, long long scope_floor,
                                   PublisherOptions options)
    : settings_(std::move(settings)),
      password_(std::move(password)),
      shelf_(shelf),
      scope_floor_(scope_floor),
      options_(options),
      journal_key_(station_journal_key(settings_.address.crew, settings_.station)),
      claim_key_(station_claim_key(settings_.address.crew, settings_.station)),
      instance_(claim_holder(shelf.directory())) {
    wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) {
        throw std::runtime_error("cannot make the crew publisher's wake-up descriptor");
    }
    thread_ = std::thread([this] { run(); });
}

StationPublisher::~StationPublisher() {
    stopping_ = true;
    wake();
    thread_.join();
    ::close(wake_fd_);
}

void StationPublisher::wake() noexcept {
    const std::uint64_t one = 1;
    // Non-blocking: at worst the counter is already set, which wakes it as well.
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

CrewStatus StationPublisher::status() const {
    const std::lock_guard lock(status_mutex_);
    CrewStatus copy = status_;
    copy.behind = behind_.load();
    return copy;
}

void StationPublisher::set_status(CrewLink link, std::uint64_t behind, std::string problem) {
    const std::lock_guard lock(status_mutex_);
    status_.link = link;
    status_.problem = std::move(problem);
    behind_ = behind;
}

bool StationPublisher::wait_for_wake(std::chrono::milliseconds timeout) {
    pollfd descriptor{wake_fd_, POLLIN, 0};
    const int ready =
        ::poll(&descriptor, 1,
               static_cast<int>(std::max<long long>(0, static_cast<long long>(timeout.count()))));
    if (ready > 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(wake_fd_, &count, sizeof count);
        return true;
    }
    return false;
}

void StationPublisher::run() {
    auto next_attempt = SteadyClock::now();
    for (;;) {
        const bool stop = stopping_.load();
        bool again = false;
        if (!connection_ && !stop && SteadyClock::now() >= next_attempt) {
            connect();
            if (!connection_) {
                const int factor = status().link == CrewLink::Refused ? kRefusedRetryFactor : 1;
                next_attempt = SteadyClock::now() + options_.retry * factor;
            }
        }
        if (connection_) {
            const PassResult result = publish_pass();
            ++passes_;
            if (result == PassResult::Again) {
                again = true;
            } else if (result == PassResult::LinkLost || result == PassResult::Refused) {
                drop_connection();
                const int factor = result == PassResult::Refused ? kRefusedRetryFactor : 1;
                next_attempt = SteadyClock::now() + options_.retry * factor;
            }
        }
        if (stop) {
            return;
        }
        if (!connection_) {
            count_offline_backlog();
        }
        std::chrono::milliseconds timeout = options_.retry;
        if (again) {
            timeout = std::chrono::milliseconds(0);
        } else if (!connection_) {
            timeout = std::chrono::duration_cast<std::chrono::milliseconds>(next_attempt -
                                                                            SteadyClock::now());
        }
        wait_for_wake(timeout);
    }
}

void StationPublisher::connect() {
    ConnectOutcome outcome = RedisConnection::open(settings_.address, password_, options_.connect);
    if (!outcome.connection) {
        set_status(outcome.failure == LinkFailure::Refused ? CrewLink::Refused : CrewLink::Offline,
                   0, outcome.message);
        return;
    }
    connection_ = std::move(outcome.connection);
    const auto replies = connection_->pipeline({
        {"SADD", stations_key(settings_.address.crew), settings_.station},
        {"HSET", station_info_key(settings_.address.crew, settings_.station), "role",
         std::string(role_name(settings_.role)), "format", "1"},
    });
    if (!replies) {
        set_status(CrewLink::Offline, 0, connection_->message());
        drop_connection();
        return;
    }
    for (const RedisReply& reply : *replies) {
        if (reply.is_error()) {
            set_status(CrewLink::Refused, 0,
                       "the crew server refused the station (" + reply.text + ")");
            drop_connection();
            return;
        }
    }
    set_status(CrewLink::Connected, 0, {});
}

void StationPublisher::drop_connection() {
    connection_.reset();
}

StationPublisher::PassResult StationPublisher::read_tip(std::optional<StreamTip>& tip) {
    tip.reset();
    const auto last = connection_->command({"XREVRANGE", journal_key_, "+", "-", "COUNT", "1"});
    if (!last) {
        set_status(CrewLink::Offline, 0, connection_->message());
        return PassResult::LinkLost;
    }
    if (last->is_error()) {
        set_status(CrewLink::Refused, 0, "the crew server refused the stream (" + last->text + ")");
        return PassResult::Refused;
    }
    if (last->elements.empty()) {
        return PassResult::Done;
    }
    const RedisReply& entry = last->elements.front();
    const std::optional<EntryId> id =
        is_entry(entry) ? parse_entry_id(entry.elements[0].text) : std::nullopt;
    const std::string* line = id ? field(entry.elements[1], "line") : nullptr;
    if (!id || line == nullptr) {
        set_status(CrewLink::Refused, 0,
                   "the stream " + journal_key_ + " holds entries that are no journal lines");
        return PassResult::Refused;
    }
    StreamTip found{*id, *line, {}};
    const std::uint64_t first_count = std::min<std::uint64_t>(id->line, kRaceSignatureLines);
    const auto first = connection_->command({"XRANGE", journal_key_, entry_id_text({id->race, 1}),
                                             entry_id_text({id->race, first_count})});
    if (!first) {
        set_status(CrewLink::Offline, 0, connection_->message());
        return PassResult::LinkLost;
    }
    for (const RedisReply& each : first->elements) {
        if (is_entry(each)) {
            if (const std::string* text = field(each.elements[1], "line")) {
                found.first_lines.push_back(*text);
            }
        }
    }
    tip = std::move(found);
    return PassResult::Done;
}

StationPublisher::PassResult StationPublisher::claim_name() {
    const auto claimed =
        connection_->command({"EVAL", std::string(kClaimScript), "1", claim_key_, instance_,
                              std::to_string(options_.name_claim.count())});
    if (!claimed) {
        set_status(CrewLink::Offline, 0, connection_->message());
        return PassResult::LinkLost;
    }
    if (claimed->is_error()) {
        set_status(CrewLink::Refused, 0,
                   "the crew server refused the station's name (" + claimed->text + ")");
        return PassResult::Refused;
    }
    if (claimed->kind != RedisReply::Kind::Integer || claimed->integer != 1) {
        set_status(CrewLink::NameInUse, 0,
                   "another running station is named " + settings_.station + " in this crew");
        return PassResult::NameInUse;
    }
    return PassResult::Done;
}

void StationPublisher::count_offline_backlog() {
    if (!tip_known_ || status().link != CrewLink::Offline) {
        return;
    }
    const std::vector<ShelfJournal> journals = shelf_.journals(0);
    const auto line_at = [&](std::size_t journal, std::uint64_t line) {
        return shelf_.line(journals[journal], line);
    };
    behind_ = lines_to_send(journals, plan_publishing(journals, known_tip_, scope_floor_, line_at));
}

StationPublisher::PassResult StationPublisher::publish_pass() {
    if (const PassResult result = claim_name(); result != PassResult::Done) {
        return result;
    }
    std::optional<StreamTip> tip;
    if (const PassResult result = read_tip(tip); result != PassResult::Done) {
        return result;
    }
    tip_known_ = true;
    known_tip_ = tip;
    // Archives too: the stream's last race may be one that ended while this
    // station was offline, and the races after it are still to be sent.
    const std::vector<ShelfJournal> journals = shelf_.journals(0);
    const auto line_at = [&](std::size_t journal, std::uint64_t line) {
        return shelf_.line(journals[journal], line);
    };
    const std::vector<PublishStep> steps = plan_publishing(journals, tip, scope_floor_, line_at);
    set_status(CrewLink::Connected, lines_to_send(journals, steps), {});
    for (const PublishStep& step : steps) {
        if (const PassResult result = send_step(journals[step.journal], step);
            result != PassResult::Done) {
            return result;
        }
    }
    return PassResult::Done;
}

StationPublisher::PassResult StationPublisher::send_step(const ShelfJournal& journal,
                                                         const PublishStep& step) {
    // The lines come from the file now, and only for this step: a round
    // holds one journal, never the archive.
    const std::optional<std::vector<std::string>> lines = shelf_.lines(journal);
    if (!lines) {
        return PassResult::Again;  // archived under this pass: listed anew
    }
    const std::string race = std::to_string(step.race);
    std::vector<std::vector<std::string>> batch;
    std::uint64_t line = step.first_line;
    while (line <= lines->size()) {
        batch.clear();
        for (; line <= lines->size() && batch.size() < options_.batch; ++line) {
            batch.push_back({"XADD", journal_key_, entry_id_text({step.race, line}), "race", race,
                             "line", (*lines)[static_cast<std::size_t>(line - 1)]});
        }
        const auto replies = connection_->pipeline(batch);
        if (!replies) {
            set_status(CrewLink::Offline, 0, connection_->message());
            return PassResult::LinkLost;
        }
        for (const RedisReply& reply : *replies) {
            if (!reply.is_error()) {
                continue;
            }
            if (reply.text.find(kNotAbove) != std::string::npos) {
                // The stream moved on under this pass (another pass's lines,
                // or a second station under the same name): look again.
                ++duplicates_;
                return PassResult::Again;
            }
            set_status(CrewLink::Refused, 0, "the crew server refused a line (" + reply.text + ")");
            return PassResult::Refused;
        }
        const std::uint64_t sent = batch.size();
        const std::uint64_t before = behind_.load();
        behind_ = before > sent ? before - sent : 0;
        StreamTip now{{step.race, line - 1}, (*lines)[static_cast<std::size_t>(line - 2)], {}};
        now.first_lines.assign(
            lines->begin(),
            lines->begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(
                                 line - 1, std::min(lines->size(), kRaceSignatureLines))));
        known_tip_ = std::move(now);
    }
    return PassResult::Done;
}

}  // namespace talvorn::crew
