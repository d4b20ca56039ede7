// The transport of a real network game: ENet over UDP, channel 0 unreliable
// and sequenced (a late packet is dropped), channel 1 reliable and ordered.
#pragma once

#include "transport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cellduel::net {

// Waits for opponents on UDP `port` (all addresses; 0: a port the system
// chooses, written to `bound`). Null with `error` set when the port cannot be had.
std::unique_ptr<Transport> enet_listen(uint16_t port, std::string& error,
                                       uint16_t* bound = nullptr);
// Connects to `host` (a name or an IPv4 address) on UDP `port`.
std::unique_ptr<Transport> enet_connect(const std::string& host, uint16_t port, std::string& error);

// "HOST" or "HOST:PORT" (PORT 1..65535, default 24640). False for anything else.
bool parse_host_port(const std::string& text, std::string& host, uint16_t& port);

} // namespace cellduel::net
