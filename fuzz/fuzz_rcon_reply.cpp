// The remote console's reply parser: never a crash, every packet it takes is
// within the stream and within its bounds, and a decoded packet encodes back
// to the bytes it came from when its body had no early NUL.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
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
        players_in_list(d.packet.body);
        rest.remove_prefix(d.consumed);
    }
    return 0;
}
