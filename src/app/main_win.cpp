// quorvane.exe
#include <windows.h>

#include "app/app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything loads a DLL: only the system folder is searched, never
    // the exe's own folder, where a planted DLL of a system name would run
    // inside the tool. The DLLs that are not KnownDLLs are delay-loaded, so
    // they come after this line.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // System DLLs that other system DLLs load by name later (comctl32 loads
    // uxtheme, uxtheme msimg32). Wine looks such names up in the exe's folder
    // first, whatever the line above says; loaded now from the system folder,
    // they are found already loaded. Not comctl32: it must come from the
    // side-by-side store the manifest names.
    for (const wchar_t* dll : {L"uxtheme.dll", L"msimg32.dll"}) LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return app::run();
}
