/*
 * Asks the IP Helper API for the adapter list and copies what is wanted into dotted strings, each
 * paired with the adapter's name. The call fills one byte buffer with linked records that point
 * into it, so the buffer has to stay alive and unresized while they are walked. A lookup or query
 * that fails comes back as an error.
 */
#include "platform/ipv4_addresses.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include "platform/handles.h"
#include "platform/text.h"

#include <utility>

namespace platform {

Result<std::vector<Ipv4Address>> ipv4_addresses() {
    // iphlpapi is no KnownDLL: loaded from the system folder when first needed.
    using GetAdaptersAddressesFn = ULONG(WINAPI*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);
    static const auto get_addresses =
        system_function<GetAdaptersAddressesFn>(L"iphlpapi.dll", "GetAdaptersAddresses");
    if (!get_addresses) return last_error();
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    std::vector<unsigned char> buffer(16 * 1024);
    // At most five calls. The size goes in as the room offered and, on overflow, comes back as the
    // room needed; the extra 4096 bytes leave space for adapters that appear before the next try.
    for (int attempt = 0;; ++attempt) {
        ULONG size = static_cast<ULONG>(buffer.size());
        const ULONG r = get_addresses(AF_INET, flags, nullptr,
                                      reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()), &size);
        if (r == NO_ERROR) break;
        // No addresses at all is an empty list, not an error.
        if (r == ERROR_NO_DATA) return std::vector<Ipv4Address>{};
        // The list grows between the two calls now and then.
        if (r != ERROR_BUFFER_OVERFLOW || attempt == 4) return system_error(r);
        buffer.resize(size + 4096);
    }
    std::vector<Ipv4Address> out;
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
            const auto* sa = u->Address.lpSockaddr;
            if (!sa || sa->sa_family != AF_INET) continue;
            const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
            // 127.0.0.0/8 is this PC only, whichever adapter carries it.
            if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
            const unsigned long host = ntohl(in->sin_addr.s_addr);
            std::string text;
            for (int shift = 24; shift >= 0; shift -= 8) {
                if (!text.empty()) text += '.';
                text += decimal(static_cast<long long>((host >> shift) & 0xff));
            }
            out.push_back({std::move(text), a->FriendlyName ? to_utf8(a->FriendlyName) : std::string()});
        }
    }
    return out;
}

}  // namespace platform
