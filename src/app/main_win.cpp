// quorvane.exe
#include <windows.h>

#include "app/shell.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything loads a DLL: only the system folder is searched, never
    // the exe's own folder, where a planted DLL of a system name would run
    // inside the tool. The DLLs that are not KnownDLLs are delay-loaded, so
    // they come after this line.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return app::run();
}
