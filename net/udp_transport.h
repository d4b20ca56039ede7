// The transport of a real network game: our own small layer over one UDP
// socket, for IPv4 and IPv6 alike. Unreliable messages are single datagrams;
// reliable ones are cut into numbered pieces, each acknowledged and sent again
// every 100 ms until it is, and handed on whole and in order. A connection is
// a greeting answered (the joiner repeats it until it is), and ends with a
// leaving that carries a word; there is no timeout of its own: the game's
// silence rule decides when the other side is gone.
#pragma once

#include "transport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cellduel::net {

// Waits for opponents on UDP `port` of every address, IPv6 and IPv4 (0: a port
// the system chooses, written to `bound`). Null with `error` set when the port
// cannot be had.
// A UDP socket bound to `port` (0: the system's choice) on every address,
// IPv6 with IPv4 mapped in where the system has IPv6; -1 with errno set.
int bind_udp_socket(uint16_t port);
std::unique_ptr<Transport> udp_listen(uint16_t port, std::string& error, uint16_t* bound = nullptr);
// Connects to `host` (a name, an IPv4 or an IPv6 address) on UDP `port`.
std::unique_ptr<Transport> udp_connect(const std::string& host, uint16_t port, std::string& error);

// "HOST", "HOST:PORT", an IPv6 address alone ("::1") or in brackets with a
// port ("[::1]:PORT"); PORT 1..65535, default 24640. False for anything else.
bool parse_host_port(const std::string& text, std::string& host, uint16_t& port);

} // namespace cellduel::net
