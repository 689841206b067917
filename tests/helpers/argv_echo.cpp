// Records the argv that the C runtime split from its command line.
#include "helper_common.h"

int wmain(int argc, wchar_t** argv) {
    helper::write_record(L"argv_echo", argc, argv);
    return 0;
}
