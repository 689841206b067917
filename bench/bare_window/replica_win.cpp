// replica DESCRIPTION
// The floor of the tool's start-up: exactly the windows the tool shows when it
// has started (same classes, styles, hierarchy, rectangles, texts, fonts,
// items), read from the description the tool itself wrote
// (QUORVANE_STARTUP_DESCRIBE, src/platform/startup_mark_win.cpp), each made at
// its place, the main window shown last. The tool's own class becomes a plain
// class that paints its rectangle and its text. Built with the same manifest
// and the Common Controls loaded as the tool loads them; its event loop marks
// the same in-process point as the tool's.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/startup_mark.h"

namespace {

struct Node {
    int depth = 0;
    std::wstring cls;
    DWORD style = 0, ex_style = 0;
    RECT r{};
    LONG font_height = 0, font_weight = 0;
    std::wstring face, text;
    std::vector<std::wstring> items;
};

std::wstring wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

std::vector<Node> read_description(const wchar_t* path) {
    std::vector<Node> nodes;
    FILE* f = _wfopen(path, L"rb");
    if (!f) return nodes;
    std::string all;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) all.append(buf, n);
    std::fclose(f);
    for (const std::string& line : split(all, '\n')) {
        const auto p = split(line, '|');
        if (p.size() < 13) continue;  // the inside_ms line, the end
        Node n;
        n.depth = std::stoi(p[0]);
        n.cls = wide(p[1]);
        n.style = std::stoul(p[2], nullptr, 16);
        n.ex_style = std::stoul(p[3], nullptr, 16);
        n.r = {std::stol(p[4]), std::stol(p[5]), std::stol(p[4]) + std::stol(p[6]), std::stol(p[5]) + std::stol(p[7])};
        n.font_height = std::stol(p[8]);
        n.font_weight = std::stol(p[9]);
        n.face = wide(p[10]);
        n.text = wide(p[11]);
        if (!p[12].empty())
            for (const auto& item : split(p[12], '\t')) n.items.push_back(wide(item));
        nodes.push_back(std::move(n));
    }
    return nodes;
}

LRESULT CALLBACK plain_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SETFONT:
        SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(wp));
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrW(h, GWLP_USERDATA);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        wchar_t text[512];
        const int n = GetWindowTextW(h, text, 512);
        if (n > 0 && GetParent(h)) {
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(GetWindowLongPtrW(h, GWLP_USERDATA)));
            SetBkMode(dc, TRANSPARENT);
            DrawTextW(dc, text, n, &r, DT_LEFT | DT_TOP | DT_NOPREFIX);
            SelectObject(dc, old);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_DESTROY:
        if (!GetParent(h)) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const int argc = __argc;
    wchar_t** argv = __wargv;
    if (argc < 2 || !argv) return 1;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    const std::vector<Node> nodes = read_description(argv[1]);
    if (nodes.empty() || nodes[0].depth != 0) return 1;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = plain_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"QuorvaneReplica";
    if (!RegisterClassExW(&wc)) return 1;

    std::map<std::tuple<LONG, LONG, std::wstring>, HFONT> fonts;
    std::vector<HWND> parents;
    HWND top = nullptr;
    for (const Node& n : nodes) {
        parents.resize(static_cast<std::size_t>(n.depth));
        HWND parent = n.depth ? parents.back() : nullptr;
        const wchar_t* cls = n.cls == L"QuorvaneWindow" ? L"QuorvaneReplica" : n.cls.c_str();
        const DWORD style = n.depth ? n.style : n.style & ~WS_VISIBLE;
        // An edit lays its text out as it gets it: given before the font,
        // Chinese text is laid out in the system font first, for which Wine
        // loads a fallback font (1.4 MiB of working set). Its text comes
        // after the font, as the tool gives it.
        const bool edit = n.cls == L"Edit";
        HWND h = CreateWindowExW(n.ex_style, cls, edit ? L"" : n.text.c_str(), style, n.r.left, n.r.top,
                                 n.r.right - n.r.left, n.r.bottom - n.r.top, parent, nullptr, instance, nullptr);
        if (!h) return 1;
        if (!top) top = h;
        if (n.font_height) {
            HFONT& font = fonts[{n.font_height, n.font_weight, n.face}];
            if (!font) {
                LOGFONTW lf{};
                lf.lfHeight = n.font_height;
                lf.lfWeight = n.font_weight;
                lf.lfCharSet = DEFAULT_CHARSET;
                lf.lfQuality = CLEARTYPE_QUALITY;
                wcsncpy(lf.lfFaceName, n.face.c_str(), LF_FACESIZE - 1);
                font = CreateFontIndirectW(&lf);
            }
            SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        if (edit && !n.text.empty()) SetWindowTextW(h, n.text.c_str());
        if (n.cls == WC_COMBOBOXW) {
            for (const auto& item : n.items) SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
            SetWindowTextW(h, n.text.c_str());
        } else if (n.cls == WC_TABCONTROLW) {
            for (std::size_t i = 0; i < n.items.size(); ++i) {
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = const_cast<wchar_t*>(n.items[i].c_str());
                SendMessageW(h, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
            }
        }
        parents.push_back(h);
    }
    ShowWindow(top, SW_SHOW);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(top, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        platform::note_startup_turn(m.message);
    }
    return 0;
}
