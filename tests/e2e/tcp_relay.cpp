// SPDX-License-Identifier: GPL-3.0-or-later
// A loopback TCP relay for the crew's end-to-end test: one station reaches
// the Redis server through it, and killing the relay cuts that station off
// (its connection drops and nothing answers on the port) until the relay is
// started again on the same port. No root and no firewall are needed.
//
// Usage: tcp_relay LISTEN_PORT TARGET_PORT
// LISTEN_PORT 0 takes a free port; the port listened on is printed on
// standard output, one line, once the relay accepts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int listen_on(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
        std::perror("tcp_relay: cannot listen");
        std::exit(1);
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    return fd;
}

int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool write_all(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, static_cast<std::size_t>(size));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

struct Pair {
    int client;
    int server;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tcp_relay LISTEN_PORT TARGET_PORT\n");
        return 2;
    }
    const int target = std::atoi(argv[2]);
    const int listener = listen_on(std::atoi(argv[1]));
    std::vector<Pair> pairs;
    for (;;) {
        std::vector<pollfd> watched{{listener, POLLIN, 0}};
        for (const Pair& pair : pairs) {
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) {
            continue;
        }
        std::vector<Pair> kept;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            bool open = true;
            for (int side = 0; side < 2 && open; ++side) {
                const pollfd& polled = watched[1 + 2 * k + static_cast<std::size_t>(side)];
                if (polled.revents == 0) {
                    continue;
                }
                const int from = side == 0 ? pairs[k].client : pairs[k].server;
                const int to = side == 0 ? pairs[k].server : pairs[k].client;
                char buffer[16384];
                const ssize_t got = read(from, buffer, sizeof buffer);
                open = got > 0 && write_all(to, buffer, got);
            }
            if (open) {
                kept.push_back(pairs[k]);
            } else {
                close(pairs[k].client);
                close(pairs[k].server);
            }
        }
        pairs = kept;
        if (watched[0].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = connect_to(target);
                if (server < 0) {
                    close(client);
                } else {
                    pairs.push_back({client, server});
                }
            }
        }
    }
}
