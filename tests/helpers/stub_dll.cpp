// A DLL that must never be loaded: the tests put it beside quorvane.exe under
// the name of a system DLL. Loaded anyway, it leaves a record saying so.
#include <windows.h>

#include "helper_common.h"

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t path[1024];
        const DWORD n = GetModuleFileNameW(self, path, 1024);
        wchar_t* argv[] = {n ? path : const_cast<wchar_t*>(L"?")};
        helper::write_record(L"stub_dll", 1, argv);
    }
    return TRUE;
}
