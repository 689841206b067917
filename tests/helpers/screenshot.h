// Pictures of windows for the documentation: with QUORVANE_SCREENS_DIR set,
// a window test saves what a window shows as <name>.bmp there (the scripts
// turn them into PNGs). Header-only.
#pragma once

#include <windows.h>

#include <string>

#include "platform/files.h"
#include "test_support.h"

namespace quorvane_test {

// The folder, or empty when no pictures are asked for.
inline std::string screens_dir() {
    const DWORD n = GetEnvironmentVariableW(L"QUORVANE_SCREENS_DIR", nullptr, 0);
    if (n == 0) return {};
    std::wstring dir(n, L'\0');
    dir.resize(GetEnvironmentVariableW(L"QUORVANE_SCREENS_DIR", dir.data(), n));
    return u(dir);
}

// The window as the screen shows it now (client: its client area only, else
// with its frame) into <screens_dir>\<name>.bmp; false when no folder is
// named or the file could not be written.
inline bool save_window_picture(HWND h, const std::string& name, bool client) {
    const std::string dir = screens_dir();
    if (dir.empty()) return false;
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
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return platform::write_file_atomic(dir + "\\" + name + ".bmp", bytes).ok();
}

// The window with its frame.
inline bool save_window_bmp(HWND h, const std::string& name) { return save_window_picture(h, name, false); }

}  // namespace quorvane_test
