/*
 * Builds and parses remote console packets and reads two kinds of text reply. encode and decode
 * mirror each other through a pair of little-endian helpers. decode looks only at the front of the
 * received bytes and reports through consumed how much a complete packet took, so the caller can
 * drop that much and call again. The reply readers work on plain text and share no state with the
 * packet code.
 */
#include "server/rcon_packet.h"

namespace server::rcon {
namespace {

void put_le32(std::string& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((u >> shift) & 0xFF);
}

// There is no bounds check here: the caller must have made sure of at + 4 bytes. Going through
// unsigned char keeps a byte of 0x80 or more from sign-extending over the higher bits.
std::int32_t get_le32(std::string_view bytes, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(u);
}

}  // namespace

std::string encode(const Packet& packet) {
    const std::string_view body(packet.body.c_str());  // up to the first NUL
    std::string out;
    out.reserve(14 + body.size());
    // The size field does not count itself: a body "abc" gives 13, in a packet of 17 bytes.
    put_le32(out, static_cast<std::int32_t>(body.size()) + MIN_SIZE);
    put_le32(out, packet.id);
    put_le32(out, packet.type);
    out += body;
    out += '\0';
    out += '\0';
    return out;
}

Decoded decode(std::string_view bytes) {
    Decoded d;
    if (bytes.size() < 4) return d;
    const std::int32_t size = get_le32(bytes, 0);
    // This comes before the cast to an unsigned type, so a negative size ends as malformed instead
    // of a huge total.
    if (size < MIN_SIZE || size > MAX_SIZE) {
        d.status = Decoded::Status::malformed;
        return d;
    }
    const std::size_t total = 4 + static_cast<std::size_t>(size);
    if (bytes.size() < total) return d;
    if (bytes[total - 1] != '\0' || bytes[total - 2] != '\0') {
        d.status = Decoded::Status::malformed;
        return d;
    }
    d.status = Decoded::Status::packet;
    d.packet.id = get_le32(bytes, 4);
    d.packet.type = get_le32(bytes, 8);
    // Some servers put text after an early NUL; the body ends at the first.
    const std::string_view body = bytes.substr(12, total - 14);
    d.packet.body = std::string(body.substr(0, body.find('\0')));
    d.consumed = total;
    return d;
}

}  // namespace server::rcon

namespace server::rcon {

int players_in_list(std::string_view reply) {
    int players = 0;
    bool any_line = false;
    while (!reply.empty()) {
        const std::size_t end = reply.find('\n');
        std::string_view line = reply.substr(0, end);
        reply = end == std::string_view::npos ? std::string_view{} : reply.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line.empty()) continue;
        any_line = true;
        if (line == "No Players Connected") continue;
        std::size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        // "0. Ann, 123" passes on its digits and dot alone; one line of another form voids the
        // whole count.
        if (digits == 0 || digits >= line.size() || line[digits] != '.') return -1;
        ++players;
    }
    return any_line ? players : -1;
}

}  // namespace server::rcon

namespace server::rcon {

bool confirms_save(std::string_view reply) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = reply.find_first_not_of(blanks);
    if (first == std::string_view::npos) return false;
    const auto last = reply.find_last_not_of(blanks);
    return reply.substr(first, last - first + 1) == "World Saved";
}

}  // namespace server::rcon
