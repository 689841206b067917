#include "platform/tcp_listeners.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

#include "platform/handles.h"

namespace platform {

namespace {

// The listeners of one address family with their owners.
Result<std::vector<unsigned char>> listener_table(ULONG family) {
    // iphlpapi is no KnownDLL: loaded from the system folder when first needed.
    using GetExtendedTcpTableFn = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);
    static const auto get_table = system_function<GetExtendedTcpTableFn>(L"iphlpapi.dll", "GetExtendedTcpTable");
    if (!get_table) return last_error();
    std::vector<unsigned char> buffer(16 * 1024);
    for (int attempt = 0;; ++attempt) {
        DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD r = get_table(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
        if (r == NO_ERROR) return buffer;
        // The table grows between the two calls now and then.
        if (r != ERROR_INSUFFICIENT_BUFFER || attempt == 4) return system_error(r);
        buffer.resize(size + 4096);
    }
}

}  // namespace

Result<std::optional<unsigned long>> loopback_listener_pid(unsigned short port) {
    auto v4 = listener_table(AF_INET);
    if (v4.failed()) return v4.error();
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(v4.value().data());
    const DWORD loopback = htonl(INADDR_LOOPBACK);
    std::optional<unsigned long> any;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        if (row.dwState != MIB_TCP_STATE_LISTEN || ntohs(static_cast<u_short>(row.dwLocalPort)) != port) continue;
        // A listener bound to 127.0.0.1 itself takes the connection before one on every address.
        if (row.dwLocalAddr == loopback) return std::optional<unsigned long>(row.dwOwningPid);
        if (row.dwLocalAddr == INADDR_ANY) any = row.dwOwningPid;
    }
    if (any) return any;
    // A dual-stack listener on every IPv6 address takes IPv4 connections too.
    auto v6 = listener_table(AF_INET6);
    if (v6.failed()) return any;  // no IPv6 on this PC: nobody listens there
    const auto* table6 = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(v6.value().data());
    for (DWORD i = 0; i < table6->dwNumEntries; ++i) {
        const MIB_TCP6ROW_OWNER_PID& row = table6->table[i];
        if (row.dwState != MIB_TCP_STATE_LISTEN || ntohs(static_cast<u_short>(row.dwLocalPort)) != port) continue;
        bool unspecified = true;
        for (unsigned char b : row.ucLocalAddr) unspecified = unspecified && b == 0;
        if (unspecified) return std::optional<unsigned long>(row.dwOwningPid);
    }
    return any;
}

}  // namespace platform
