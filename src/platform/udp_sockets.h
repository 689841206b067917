// Which programs hold a UDP port of this PC: one bound to the game port
// would take the players' packets, or keep the server from its port.
#pragma once

#include <vector>

#include "platform/result.h"

namespace platform {

// The owners of the UDP sockets bound to port on any local address, IPv4 and
// IPv6, by PID, in the system's order; 0 where the system names no owner.
// Empty when the port is free.
Result<std::vector<unsigned long>> udp_port_owners(unsigned short port);

}  // namespace platform
