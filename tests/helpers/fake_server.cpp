// Stand-in for the dedicated server: records how it was started, then runs
// until ended or for QUORVANE_SERVER_LIFETIME_MS.
#include "helper_common.h"

int wmain(int argc, wchar_t** argv) {
    helper::write_record(L"server", argc, argv);
    helper::live(L"QUORVANE_SERVER_LIFETIME_MS");
    return static_cast<int>(helper::env_number(L"QUORVANE_SERVER_EXIT_CODE", 0));
}
