// Stand-in for SteamCMD: records how it was started, then ends after
// QUORVANE_STEAMCMD_LIFETIME_MS (at once when none is chosen).
#include "helper_common.h"

int wmain(int argc, wchar_t** argv) {
    helper::write_record(L"steamcmd", argc, argv);
    const long ms = helper::env_number(L"QUORVANE_STEAMCMD_LIFETIME_MS", 0);
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
    return static_cast<int>(helper::env_number(L"QUORVANE_STEAMCMD_EXIT_CODE", 0));
}
