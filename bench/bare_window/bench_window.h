// The main window of the benchmark's own programs: a class of their own and
// one 900 x 700 window, the least a Win32 program does to put one on screen;
// and the clock they time with.
#pragma once

#include <windows.h>

namespace bench {

inline LRESULT CALLBACK main_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY && !GetParent(hwnd)) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Registers the class (its windows may be children as well) and makes the
// main window, hidden. Null when either fails.
inline HWND make_main_window(HINSTANCE instance, const wchar_t* class_name, const wchar_t* title, DWORD style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = main_window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = class_name;
    if (!RegisterClassExW(&wc)) return nullptr;
    return CreateWindowExW(0, class_name, title, style, CW_USEDEFAULT, CW_USEDEFAULT, 900, 700, nullptr, nullptr,
                           instance, nullptr);
}

// Milliseconds of the performance counter.
inline double now_ms() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

}  // namespace bench
