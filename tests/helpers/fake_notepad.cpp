// Stand-in for Notepad: records its argv and ends.
#include "helper_common.h"

int wmain(int argc, wchar_t** argv) {
    helper::write_record(L"notepad", argc, argv);
    return 0;
}
