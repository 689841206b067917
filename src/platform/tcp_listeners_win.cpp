#include "platform/tcp_listeners.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

#include "platform/handles.h"

namespace platform {

Result<std::optional<unsigned long>> loopback_listener_pid(unsigned short port) {
    // iphlpapi is no KnownDLL: loaded from the system folder when first needed.
    using GetExtendedTcpTableFn = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);
    static const auto get_table = system_function<GetExtendedTcpTableFn>(L"iphlpapi.dll", "GetExtendedTcpTable");
    if (!get_table) return last_error();
    std::vector<unsigned char> buffer(16 * 1024);
    for (int attempt = 0;; ++attempt) {
        DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD r = get_table(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0);
        if (r == NO_ERROR) break;
        // The table grows between the two calls now and then.
        if (r != ERROR_INSUFFICIENT_BUFFER || attempt == 4) return system_error(r);
        buffer.resize(size + 4096);
    }
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    const DWORD loopback = htonl(INADDR_LOOPBACK);
    std::optional<unsigned long> any;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        if (row.dwState != MIB_TCP_STATE_LISTEN || ntohs(static_cast<u_short>(row.dwLocalPort)) != port) continue;
        // A listener bound to 127.0.0.1 itself takes the connection before one on every address.
        if (row.dwLocalAddr == loopback) return std::optional<unsigned long>(row.dwOwningPid);
        if (row.dwLocalAddr == INADDR_ANY) any = row.dwOwningPid;
    }
    return any;
}

}  // namespace platform
