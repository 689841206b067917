// Which program listens on a TCP port of this PC: the only proof of who
// answers a connection to it.
#pragma once

#include <optional>

#include "platform/result.h"

namespace platform {

// The process that takes a connection to 127.0.0.1 at port (IPv4): the one
// listening on 127.0.0.1 there, else one listening on every address; empty
// when none listens.
Result<std::optional<unsigned long>> loopback_listener_pid(unsigned short port);

}  // namespace platform
