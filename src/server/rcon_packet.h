// Packets of the server's remote console (the Source RCON protocol): a
// little-endian size, request id and type, then a NUL-terminated body and one
// more NUL. Pure encoding and decoding; the socket lives elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server::rcon {

// Types as the client sends them.
inline constexpr std::int32_t SERVERDATA_AUTH = 3;
inline constexpr std::int32_t SERVERDATA_EXECCOMMAND = 2;
// Types as the server answers.
inline constexpr std::int32_t SERVERDATA_AUTH_RESPONSE = 2;
inline constexpr std::int32_t SERVERDATA_RESPONSE_VALUE = 0;
// The request id of an answer to a refused password.
inline constexpr std::int32_t AUTH_FAILED_ID = -1;

// The size field counts id, type, body and both NULs: at least 10. The upper
// bound keeps a garbled size from making us wait for megabytes.
inline constexpr std::int32_t MIN_SIZE = 10;
inline constexpr std::int32_t MAX_SIZE = 65536;

struct Packet {
    std::int32_t id = 0;
    std::int32_t type = 0;
    std::string body;
    bool operator==(const Packet&) const = default;
};

// The bytes of one packet. A body with a NUL in it is cut at the NUL, as the
// server would read it.
std::string encode(const Packet& packet);

struct Decoded {
    enum class Status { incomplete, packet, malformed };
    Status status = Status::incomplete;
    Packet packet;            // when status is packet
    std::size_t consumed = 0; // bytes of the packet, when status is packet
};

// The first packet at the front of what has arrived so far: incomplete while
// more bytes are needed, malformed when the size is out of bounds or the two
// closing NULs are missing.
Decoded decode(std::string_view bytes);

}  // namespace server::rcon

namespace server::rcon {

// The number of players in the server's answer to ListPlayers: one line
// "<n>. <name>, <id>" per player, or "No Players Connected". Anything else
// gives -1.
int players_in_list(std::string_view reply);

}  // namespace server::rcon

namespace server::rcon {

// Whether the answer to SaveWorld says the save is done: "World Saved", with
// nothing but blanks and line breaks around it. Any other answer is no save.
bool confirms_save(std::string_view reply);

}  // namespace server::rcon
