// Dialogs made from a template in memory (the list and the text dialogs),
// internal to platform/ (includes <windows.h>).
#pragma once

#include <windows.h>

#include <cstring>
#include <vector>

namespace platform {

// A template in memory: the layout in dialog units, the texts set at
// WM_INITDIALOG, the font the tool's own windows use.
class DialogTemplate {
public:
    void header(DWORD style, WORD count, short w, short h) {
        DLGTEMPLATE t{};
        t.style = style;
        t.cdit = count;
        t.cx = w;
        t.cy = h;
        put(&t, sizeof t);
        word(0);  // no menu
        word(0);  // the standard class
        word(0);  // the caption comes later
        word(9);  // point size, for the units
        text(L"MS Shell Dlg");
    }
    void item(DWORD style, short x, short y, short w, short h, WORD id, WORD atom) {
        align(4);
        DLGITEMTEMPLATE t{};
        t.style = style | WS_CHILD | WS_VISIBLE;
        t.x = x;
        t.y = y;
        t.cx = w;
        t.cy = h;
        t.id = id;
        put(&t, sizeof t);
        word(0xFFFF);
        word(atom);
        word(0);  // no text yet
        word(0);  // no creation data
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    void put(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    void word(WORD w) { put(&w, sizeof w); }
    void text(const wchar_t* s) { put(s, (std::wcslen(s) + 1) * sizeof(wchar_t)); }
    void align(std::size_t a) {
        while (bytes_.size() % a) bytes_.push_back(0);
    }
    // DWORD-aligned storage, as the template must be.
    std::vector<unsigned char> bytes_;
};

// Gives every control of the dialog the font of the tool's own windows.
inline void set_dialog_font(HWND dlg, HFONT font) {
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

}  // namespace platform
