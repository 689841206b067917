// The remote console's packets as the stand-ins read and write them: size,
// id and type in little-endian order, then the body and two zero bytes.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string>

namespace helper {

inline std::string packet(std::int32_t id, std::int32_t type, const std::string& body) {
    std::string out;
    for (std::int32_t v : {static_cast<std::int32_t>(body.size() + 10), id, type})
        for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return out + body + std::string(2, '\0');
}

// One whole packet, or false when the peer hung up or sent a size no packet has.
inline bool read_packet(SOCKET s, std::int32_t& id, std::int32_t& type, std::string& body) {
    auto read_n = [s](char* to, int n) {
        while (n > 0) {
            const int got = recv(s, to, n, 0);
            if (got <= 0) return false;
            to += got;
            n -= got;
        }
        return true;
    };
    unsigned char head[12];
    if (!read_n(reinterpret_cast<char*>(head), 12)) return false;
    auto le = [&head](int at) {
        return static_cast<std::int32_t>(head[at] | head[at + 1] << 8 | head[at + 2] << 16 |
                                         static_cast<std::uint32_t>(head[at + 3]) << 24);
    };
    const std::int32_t size = le(0);
    if (size < 10 || size > 65536) return false;
    id = le(4);
    type = le(8);
    std::string rest(static_cast<std::size_t>(size - 8), '\0');
    if (!read_n(rest.data(), size - 8)) return false;
    body = rest.substr(0, rest.find('\0'));
    return true;
}

}  // namespace helper
