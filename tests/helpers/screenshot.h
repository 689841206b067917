// Pictures of windows for the documentation: the screen's pixels under a
// window, saved as a 24-bit BMP (scripts/reach-screenshots.sh makes PNGs of
// them). Header-only; tests include it by relative path.
#pragma once

#include <windows.h>

#include <string>

#include "test_support.h"

namespace quorvane_test {

// The folder named by QUORVANE_SCREENS_DIR, or empty: no pictures wanted.
inline std::string screens_dir() {
    const DWORD n = GetEnvironmentVariableW(L"QUORVANE_SCREENS_DIR", nullptr, 0);
    if (n == 0) return {};
    std::wstring dir(n, L'\0');
    dir.resize(GetEnvironmentVariableW(L"QUORVANE_SCREENS_DIR", dir.data(), n));
    return u(dir);
}

// The window as drawn now (client: its client area only) into
// <screens_dir>\<name>.bmp; nothing when no folder is named.
inline void save_window_picture(HWND h, const std::string& name, bool client) {
    const std::string dir = screens_dir();
    if (dir.empty()) return;
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT r;
    if (client) {
        GetClientRect(h, &r);
        MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
    } else {
        GetWindowRect(h, &r);
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const int stride = ((width * 3 + 3) / 4) * 4;
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof fh + sizeof bi.bmiHeader + stride * height), 0, 0,
                        static_cast<DWORD>(sizeof fh + sizeof bi.bmiHeader)};
    std::string bytes(reinterpret_cast<const char*>(&fh), sizeof fh);
    bytes.append(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
    bytes.append(static_cast<const char*>(bits), static_cast<std::size_t>(stride) * height);
    HANDLE f = CreateFileW(w(dir + "\\" + name + ".bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD wrote = 0;
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
        CloseHandle(f);
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

}  // namespace quorvane_test
