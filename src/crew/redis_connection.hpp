// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crew/crew_address.hpp"

struct redisContext;

namespace talvorn::crew {

// One reply of the server, copied out of hiredis.
struct RedisReply {
    enum class Kind { Status, Error, Integer, String, Nil, Array };
    Kind kind = Kind::Nil;
    std::string text;  // Status, Error and String
    long long integer = 0;
    std::vector<RedisReply> elements;  // Array

    bool is_error() const { return kind == Kind::Error; }
};

// Why a connection is not (or no longer) usable. Unreachable and Lost are
// worth retrying; Refused needs the operator (password, address).
enum class LinkFailure { None, Unreachable, Refused, Lost };

struct ConnectOptions {
    std::chrono::milliseconds connect_timeout{2000};
    // A command that takes longer counts as a lost link (a stopped server
    // accepts the connection and then never answers).
    std::chrono::milliseconds command_timeout{2000};
};

class RedisConnection;

struct ConnectOutcome {
    std::unique_ptr<RedisConnection> connection;  // set when connected
    LinkFailure failure = LinkFailure::None;
    std::string message;  // what failed, in plain words, never the password
};

// A blocking connection to the crew's Redis server, for one thread. Every
// failure comes back as a value; nothing throws.
class RedisConnection {
  public:
    // Connects within the timeout, sends AUTH when there is a password and
    // checks that the server is a Redis with streams.
    static ConnectOutcome open(const CrewAddress& address,
                               const std::optional<std::string>& password,
                               const ConnectOptions& options = {});
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // One command, each argument sent as it is (binary-safe, never parsed).
    // None when the link failed; failure() and message() say how. A reply of
    // the Error kind is a reply, not a link failure.
    std::optional<RedisReply> command(const std::vector<std::string>& arguments);

    // Several commands sent at once, their replies read back in order: one
    // round trip for a batch of journal lines. None when the link failed.
    std::optional<std::vector<RedisReply>> pipeline(
        const std::vector<std::vector<std::string>>& commands);

    LinkFailure failure() const { return failure_; }
    const std::string& message() const { return message_; }
    // The socket, for another thread to shut down so that a blocked command
    // returns at once (the descriptor stays open until this object ends).
    int socket() const;

  private:
    explicit RedisConnection(redisContext* context);
    void lose_link();

    redisContext* context_;
    LinkFailure failure_ = LinkFailure::None;
    std::string message_;
};

// "127.0.0.1:6379"
std::string describe_server(const CrewAddress& address);

}  // namespace talvorn::crew
