// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/redis_connection.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "support/redis_server.hpp"

namespace talvorn::crew {
namespace {

using testing::RedisServer;

CrewAddress loopback(int port) {
    return CrewAddress{"127.0.0.1", port, "crew"};
}

TEST(RedisConnection, ConnectsAndRunsCommands) {
    RedisServer server;
    ConnectOutcome outcome = RedisConnection::open(loopback(server.port()), std::nullopt);
    ASSERT_TRUE(outcome.connection) << outcome.message;
    const auto set = outcome.connection->command({"SET", "k", std::string("a\0b", 3)});
    ASSERT_TRUE(set);
    EXPECT_EQ(set->kind, RedisReply::Kind::Status);
    const auto get = outcome.connection->command({"GET", "k"});
    ASSERT_TRUE(get);
    EXPECT_EQ(get->text, std::string("a\0b", 3));
    const auto missing = outcome.connection->command({"GET", "none"});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, RedisReply::Kind::Nil);
    const auto wrong = outcome.connection->command({"NOSUCHCOMMAND"});
    ASSERT_TRUE(wrong);
    EXPECT_TRUE(wrong->is_error());
}

TEST(RedisConnection, AuthenticatesAndSaysWhyItIsRefused) {
    RedisServer server(RedisServer::Options{.password = "right-one", .append_only = false});
    const CrewAddress address = loopback(server.port());

    ConnectOutcome good = RedisConnection::open(address, std::string("right-one"));
    EXPECT_TRUE(good.connection) << good.message;

    ConnectOutcome wrong = RedisConnection::open(address, std::string("wrong-one"));
    EXPECT_FALSE(wrong.connection);
    EXPECT_EQ(wrong.failure, LinkFailure::Refused);
    EXPECT_NE(wrong.message.find("refused the crew password"), std::string::npos) << wrong.message;
    EXPECT_EQ(wrong.message.find("wrong-one"), std::string::npos);

    ConnectOutcome none = RedisConnection::open(address, std::nullopt);
    EXPECT_FALSE(none.connection);
    EXPECT_EQ(none.failure, LinkFailure::Refused);
    EXPECT_NE(none.message.find("needs a password"), std::string::npos) << none.message;
}

TEST(RedisConnection, NoServerIsUnreachable) {
    int port = 0;
    {
        RedisServer gone;
        port = gone.port();
    }
    ConnectOutcome outcome = RedisConnection::open(loopback(port), std::nullopt);
    EXPECT_FALSE(outcome.connection);
    EXPECT_EQ(outcome.failure, LinkFailure::Unreachable);
    EXPECT_NE(outcome.message.find("cannot connect to 127.0.0.1:"), std::string::npos);
}

TEST(RedisConnection, AStoppedServerTimesOutAsALostLink) {
    RedisServer server;
    server.pause();
    const ConnectOptions quick{std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
    ConnectOutcome outcome = RedisConnection::open(loopback(server.port()), std::nullopt, quick);
    server.resume();
    EXPECT_FALSE(outcome.connection);
    EXPECT_EQ(outcome.failure, LinkFailure::Lost);
}

// A server that answers every connection with a web server's words.
class WrongServer {
  public:
    WrongServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(fd_, 1);
        thread_ = std::thread([this] {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client >= 0) {
                char request[256];
                [[maybe_unused]] const ssize_t got = ::read(client, request, sizeof request);
                constexpr std::string_view kAnswer = "HTTP/1.0 400 Bad Request\r\n\r\n";
                [[maybe_unused]] const ssize_t sent =
                    ::write(client, kAnswer.data(), kAnswer.size());
                ::close(client);
            }
        });
    }
    ~WrongServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(RedisConnection, AServerThatIsNoRedisIsRefused) {
    WrongServer server;
    ConnectOutcome outcome = RedisConnection::open(loopback(server.port()), std::nullopt);
    EXPECT_FALSE(outcome.connection);
    EXPECT_EQ(outcome.failure, LinkFailure::Refused);
    EXPECT_NE(outcome.message.find("does not speak Redis"), std::string::npos) << outcome.message;
}

}  // namespace
}  // namespace talvorn::crew
