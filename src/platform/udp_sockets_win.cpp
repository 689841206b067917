#include "platform/udp_sockets.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include "platform/handles.h"

namespace platform {

namespace {

// The bound UDP sockets of one address family with their owners.
Result<std::vector<unsigned char>> udp_table(ULONG family) {
    // iphlpapi is no KnownDLL: loaded from the system folder when first needed.
    using GetExtendedUdpTableFn = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, UDP_TABLE_CLASS, ULONG);
    static const auto get_table = system_function<GetExtendedUdpTableFn>(L"iphlpapi.dll", "GetExtendedUdpTable");
    if (!get_table) return last_error();
    std::vector<unsigned char> buffer(16 * 1024);
    for (int attempt = 0;; ++attempt) {
        DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD r = get_table(buffer.data(), &size, FALSE, family, UDP_TABLE_OWNER_PID, 0);
        if (r == NO_ERROR) return buffer;
        // The table grows between the two calls now and then.
        if (r != ERROR_INSUFFICIENT_BUFFER || attempt == 4) return system_error(r);
        buffer.resize(size + 4096);
    }
}

}  // namespace

Result<std::vector<unsigned long>> udp_port_owners(unsigned short port) {
    auto v4 = udp_table(AF_INET);
    if (v4.failed()) return v4.error();
    std::vector<unsigned long> owners;
    const auto* table = reinterpret_cast<const MIB_UDPTABLE_OWNER_PID*>(v4.value().data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        if (ntohs(static_cast<u_short>(table->table[i].dwLocalPort)) == port)
            owners.push_back(table->table[i].dwOwningPid);
    // No IPv6 on this PC: nobody is bound there.
    auto v6 = udp_table(AF_INET6);
    if (v6.failed()) return owners;
    const auto* table6 = reinterpret_cast<const MIB_UDP6TABLE_OWNER_PID*>(v6.value().data());
    for (DWORD i = 0; i < table6->dwNumEntries; ++i)
        if (ntohs(static_cast<u_short>(table6->table[i].dwLocalPort)) == port)
            owners.push_back(table6->table[i].dwOwningPid);
    return owners;
}

}  // namespace platform
