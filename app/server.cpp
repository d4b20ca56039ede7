// cellduel-server [PORT]: the rendezvous server for network games by code
// (net/rendezvous.h), on UDP PORT (default 24641) of every address, IPv6 and
// IPv4. It runs until SIGINT or SIGTERM.
#include "rendezvous.h"
#include "udp_transport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Set by the signal handler and read by the main loop; volatile sig_atomic_t is the type a handler
// may write.
volatile std::sig_atomic_t stop = 0;

extern "C" void on_stop(int) {
    stop = 1;
}

// Counts on the steady clock, so setting the system's time causes no jump; only differences
// between two values mean something.
uint64_t now_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

} // namespace

int main(int argc, char** argv) {
    long port = 24641;
    // Without an argument the default stands, as strtol is not reached. Text that does not start
    // with a number gives 0 and fails the lower bound; 70000 fails the upper one.
    if (argc > 2 || (argc == 2 && (port = std::strtol(argv[1], nullptr, 10)) < 1) || port > 65535) {
        std::fprintf(stderr, "usage: cellduel-server [PORT]   (PORT 1..65535, default 24641)\n");
        return 2;
    }
    const int fd = cellduel::net::bind_udp_socket(static_cast<uint16_t>(port));
    if (fd < 0) {
        std::fprintf(stderr, "cellduel-server: cannot use UDP port %ld: %s\n", port,
                     std::strerror(errno));
        return 1;
    }
    std::signal(SIGINT, on_stop);
    std::signal(SIGTERM, on_stop);
    std::fprintf(stderr, "cellduel-server: listening on UDP port %ld\n", port);
    cellduel::net::Rendezvous server;
    // Larger than the biggest UDP payload, so no datagram is cut short.
    uint8_t buffer[65536];
    while (!stop) {
        pollfd pfd{fd, POLLIN, 0};
        // The 200 ms timeout brings the loop back to its test of stop even when nothing arrives; a
        // poll interrupted by a signal returns -1 and goes the same way.
        if (::poll(&pfd, 1, 200) <= 0) continue;
        cellduel::net::Address from;
        // recvfrom reads this as the room available and overwrites it with the sender's address
        // size, so it is set anew for each datagram.
        from.length = sizeof from.storage;
        const ssize_t got = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from.storage), &from.length);
        if (got < 0) continue;
        for (const cellduel::net::Datagram& d : server.handle(
                 from, std::span<const uint8_t>(buffer, static_cast<size_t>(got)), now_ms()))
            ::sendto(fd, d.bytes.data(), d.bytes.size(), 0,
                     reinterpret_cast<const sockaddr*>(&d.to.storage), d.to.length);
    }
    ::close(fd);
    std::fprintf(stderr, "cellduel-server: stopped (%zu games, %llu bytes relayed)\n",
                 server.games(), static_cast<unsigned long long>(server.relayed_bytes()));
    return 0;
}
