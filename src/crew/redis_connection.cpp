// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/redis_connection.hpp"

#include <hiredis/hiredis.h>

#include <charconv>
#include <cstring>

namespace talvorn::crew {

namespace {

timeval to_timeval(std::chrono::milliseconds span) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(span.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((span.count() % 1000) * 1000);
    return value;
}

RedisReply copy_reply(const redisReply& reply) {
    RedisReply copy;
    switch (reply.type) {
        case REDIS_REPLY_STATUS:
            copy.kind = RedisReply::Kind::Status;
            copy.text.assign(reply.str, reply.len);
            break;
        case REDIS_REPLY_ERROR:
            copy.kind = RedisReply::Kind::Error;
            copy.text.assign(reply.str, reply.len);
            break;
        case REDIS_REPLY_INTEGER:
            copy.kind = RedisReply::Kind::Integer;
            copy.integer = reply.integer;
            break;
        case REDIS_REPLY_STRING:
            copy.kind = RedisReply::Kind::String;
            copy.text.assign(reply.str, reply.len);
            break;
        case REDIS_REPLY_ARRAY:
            copy.kind = RedisReply::Kind::Array;
            copy.elements.reserve(reply.elements);
            for (std::size_t i = 0; i < reply.elements; ++i) {
                copy.elements.push_back(copy_reply(*reply.element[i]));
            }
            break;
        default:
            copy.kind = RedisReply::Kind::Nil;
            break;
    }
    return copy;
}

bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The major version in INFO's "redis_version:7.0.15" line; 0 when absent.
int major_version(const std::string& info) {
    constexpr std::string_view kField = "redis_version:";
    const std::size_t at = info.find(kField);
    if (at == std::string::npos) {
        return 0;
    }
    const char* first = info.data() + at + kField.size();
    int major = 0;
    std::from_chars(first, info.data() + info.size(), major);
    return major;
}

ConnectOutcome fail(LinkFailure failure, std::string message) {
    return ConnectOutcome{nullptr, failure, std::move(message)};
}

}  // namespace

std::string describe_server(const CrewAddress& address) {
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

RedisConnection::RedisConnection(redisContext* context) : context_(context) {}

RedisConnection::~RedisConnection() {
    redisFree(context_);
}

int RedisConnection::socket() const {
    return context_->fd;
}

ConnectOutcome RedisConnection::open(const CrewAddress& address,
                                     const std::optional<std::string>& password,
                                     const ConnectOptions& options) {
    const std::string server = describe_server(address);
    redisContext* context = redisConnectWithTimeout(address.host.c_str(), address.port,
                                                    to_timeval(options.connect_timeout));
    if (context == nullptr) {
        return fail(LinkFailure::Unreachable, "cannot connect to " + server + ": out of memory");
    }
    if (context->err != 0) {
        std::string reason = context->errstr;
        redisFree(context);
        return fail(LinkFailure::Unreachable, "cannot connect to " + server + ": " + reason);
    }
    redisSetTimeout(context, to_timeval(options.command_timeout));
    redisEnableKeepAlive(context);
    std::unique_ptr<RedisConnection> connection(new RedisConnection(context));

    if (password) {
        const auto reply = connection->command({"AUTH", *password});
        if (!reply) {
            return fail(connection->failure(), connection->message());
        }
        if (reply->is_error()) {
            // Redis's own words, which never repeat the password.
            return fail(LinkFailure::Refused,
                        server + " refused the crew password (" + reply->text + ")");
        }
    }
    const auto info = connection->command({"INFO", "server"});
    if (!info) {
        return fail(connection->failure(), connection->message());
    }
    if (info->is_error()) {
        if (starts_with(info->text, "NOAUTH")) {
            return fail(LinkFailure::Refused, server + " needs a password: set " +
                                                  "TALVORN_CREW_PASSWORD or " +
                                                  "TALVORN_CREW_PASSWORD_FILE");
        }
        return fail(LinkFailure::Refused, server + " refused the connection (" + info->text + ")");
    }
    if (info->kind != RedisReply::Kind::String || major_version(info->text) < 5) {
        return fail(LinkFailure::Refused,
                    server + " is not a Redis server of version 5 or later (streams are needed)");
    }
    return ConnectOutcome{std::move(connection), LinkFailure::None, {}};
}

std::optional<RedisReply> RedisConnection::command(const std::vector<std::string>& arguments) {
    if (failure_ != LinkFailure::None) {
        return std::nullopt;
    }
    std::vector<const char*> pointers;
    std::vector<std::size_t> lengths;
    pointers.reserve(arguments.size());
    lengths.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.data());
        lengths.push_back(argument.size());
    }
    void* raw = redisCommandArgv(context_, static_cast<int>(arguments.size()), pointers.data(),
                                 lengths.data());
    if (raw == nullptr) {
        lose_link();
        return std::nullopt;
    }
    auto* reply = static_cast<redisReply*>(raw);
    RedisReply copy = copy_reply(*reply);
    freeReplyObject(reply);
    return copy;
}

void RedisConnection::lose_link() {
    // A server that answers with something other than Redis's protocol is
    // the wrong server; any other error is a lost link.
    failure_ = context_->err == REDIS_ERR_PROTOCOL ? LinkFailure::Refused : LinkFailure::Lost;
    message_ = failure_ == LinkFailure::Refused
                   ? std::string("the crew server does not speak Redis (") + context_->errstr + ")"
                   : std::string("lost the crew server: ") + context_->errstr;
}

std::optional<std::vector<RedisReply>> RedisConnection::pipeline(
    const std::vector<std::vector<std::string>>& commands) {
    if (failure_ != LinkFailure::None) {
        return std::nullopt;
    }
    std::vector<const char*> pointers;
    std::vector<std::size_t> lengths;
    for (const std::vector<std::string>& arguments : commands) {
        pointers.clear();
        lengths.clear();
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.data());
            lengths.push_back(argument.size());
        }
        if (redisAppendCommandArgv(context_, static_cast<int>(arguments.size()), pointers.data(),
                                   lengths.data()) != REDIS_OK) {
            lose_link();
            return std::nullopt;
        }
    }
    std::vector<RedisReply> replies;
    replies.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(context_, &raw) != REDIS_OK || raw == nullptr) {
            lose_link();
            return std::nullopt;
        }
        auto* reply = static_cast<redisReply*>(raw);
        replies.push_back(copy_reply(*reply));
        freeReplyObject(reply);
    }
    return replies;
}

}  // namespace talvorn::crew
