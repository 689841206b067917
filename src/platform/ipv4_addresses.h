// This PC's IPv4 addresses, for telling a host what players and the router
// reach it at.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

struct Ipv4Address {
    std::string address;  // dotted, "192.168.1.20"
    std::string adapter;  // the adapter's name as the system shows it ("以太网")
    bool operator==(const Ipv4Address&) const = default;
};

// The unicast IPv4 addresses of the adapters that are up
// (GetAdaptersAddresses), in the system's order; loopback adapters and
// addresses left out.
Result<std::vector<Ipv4Address>> ipv4_addresses();

}  // namespace platform
