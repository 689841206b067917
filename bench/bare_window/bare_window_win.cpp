// The baseline for the start-up benchmark: the least a Win32 program of ours
// does to put a window on screen and wait for input. Built like the tool
// (mingw-w64, static, same manifest), so the difference is the tool's own work.
// Built a second time with QUORVANE_BENCH_COMMON_CONTROLS: the Common Controls
// are loaded and their classes registered before the window is made, as in
// the tool, which shows what that part costs on its own.
#include <windows.h>

#ifdef QUORVANE_BENCH_COMMON_CONTROLS
#include <commctrl.h>
#endif

#include "bench_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
#ifdef QUORVANE_BENCH_COMMON_CONTROLS
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
#endif
    HWND hwnd = bench::make_main_window(instance, L"QuorvaneBenchBareWindow", L"Quorvane bench bare window",
                                        WS_OVERLAPPEDWINDOW);
    if (!hwnd) return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
