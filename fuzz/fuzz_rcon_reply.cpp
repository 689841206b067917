// The remote console's reply parser: never a crash, every packet it takes is
// within the stream and within its bounds, and a decoded packet encodes back
// to the bytes it came from when its body had no early NUL. What the console
// tab reads of a body (the player list, the transcript's lines) never fails
// either, and every player it finds has a number and an id.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "server/console_text.h"
#include "server/rcon_packet.h"

using namespace quorvane_fuzz;
using namespace server::rcon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const Decoded d = decode(rest);
        if (d.status != Decoded::Status::packet) {
            check(d.consumed == 0, "bytes taken without a packet");
            break;
        }
        check(d.consumed >= 14 && d.consumed <= rest.size(), "packet outside the stream");
        check(d.consumed <= static_cast<std::size_t>(MAX_SIZE) + 4, "packet above the bound");
        check(d.packet.body.find('\0') == std::string_view::npos, "NUL in a body");
        if (d.packet.body.size() + 14 == d.consumed)
            check(encode(d.packet) == rest.substr(0, d.consumed), "packet does not encode back");
        const int counted = players_in_list(d.packet.body);
        if (const auto players = server::parse_player_list(d.packet.body)) {
            for (const auto& p : *players) check(!p.number.empty() && !p.id.empty(), "a player without number or id");
            check(counted < 0 || counted == static_cast<int>(players->size()), "two counts of one list");
        }
        check(!server::reply_lines(d.packet.body).empty(), "a reply shown as nothing");
        server::masked(d.packet.body, "ad min");
        rest.remove_prefix(d.consumed);
    }
    return 0;
}
