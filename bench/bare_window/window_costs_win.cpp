// window_costs: what one child window of each kind the tool uses costs to
// create and place, in the process and on the display it runs on. Each kind
// is made two ways: hidden at 0 x 0 and then moved and shown (as the tool's
// widgets are, before their first layout), and visible at its final
// rectangle at once. One warm-up window of each kind goes first, so a
// class's one-time set-up is not counted. Prints one line per kind and way:
//   <kind> <way> <ms per window>
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <vector>

#include "bench_window.h"

namespace {

struct Kind {
    const char* name;
    const wchar_t* cls;
    DWORD style;
    DWORD ex_style;
    int count;
    int height;  // a drop-down list's height includes its list
};

HWND make(const Kind& k, HWND parent, DWORD extra_style, int x, int y, int w, int h, int id, HFONT font) {
    HWND c = CreateWindowExW(k.ex_style, k.cls, L"保存配置", WS_CHILD | WS_CLIPSIBLINGS | k.style | extra_style, x,
                             y, w, h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleW(nullptr), nullptr);
    if (!c) return nullptr;
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (k.cls == WC_COMBOBOXW)
        for (int i = 0; i < 9; ++i) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"孤岛 The Island"));
    return c;
}

}  // namespace

int wmain() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    const wchar_t* own_class = L"QuorvaneBenchCosts";
    HWND top = bench::make_main_window(instance, own_class, L"Quorvane bench window costs",
                                       WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    if (!top) return 1;
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    HFONT font = CreateFontIndirectW(&ncm.lfMessageFont);

    const Kind kinds[] = {
        {"own-class", own_class, 0, 0, 20, 22},
        {"button", L"BUTTON", WS_TABSTOP, 0, 20, 28},
        {"edit", L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 20, 24},
        {"drop-down", WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 5, 224},
    };
    int id = 100;
    for (const Kind& k : kinds) make(k, top, 0, 0, 0, 0, 0, id++, font);  // warm-up
    for (int round = 0; round < 2; ++round) {
        for (const Kind& k : kinds) {
            std::vector<HWND> made;
            double t0 = bench::now_ms();
            for (int i = 0; i < k.count; ++i) made.push_back(make(k, top, 0, 0, 0, 0, 0, id++, font));
            for (int i = 0; i < k.count; ++i)
                if (made[static_cast<std::size_t>(i)])
                    SetWindowPos(made[static_cast<std::size_t>(i)], nullptr, 10, 10 + 25 * i, 200, k.height,
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            double t1 = bench::now_ms();
            for (int i = 0; i < k.count; ++i)
                made.push_back(make(k, top, WS_VISIBLE, 250, 10 + 25 * i, 200, k.height, id++, font));
            double t2 = bench::now_ms();
            if (round == 1) {
                std::printf("%s hidden-then-placed %.2f\n", k.name, (t1 - t0) / k.count);
                std::printf("%s at-final-place %.2f\n", k.name, (t2 - t1) / k.count);
            }
            for (HWND h : made)
                if (h) DestroyWindow(h);
        }
    }
    std::fflush(stdout);
    DestroyWindow(top);
    DeleteObject(font);
    return 0;
}
