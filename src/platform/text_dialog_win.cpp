#include "platform/text_dialog.h"

#include <windows.h>

#include <string>

#include "platform/dialog_template.h"
#include "platform/event_loop.h"
#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

constexpr WORD ID_TEXT = 200;

struct Request {
    std::wstring title;
    std::wstring text;  // CR LF between lines, as the edit control wants them
};

INT_PTR CALLBACK proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* r = reinterpret_cast<const Request*>(lp);
        // The dialog's own DPI: the system scales a dialog to its monitor's.
        const int dpi = window_dpi(dlg);
        HFONT font = font_handle({}, dpi > 0 ? dpi : 96);
        SetWindowTextW(dlg, r->title.c_str());
        set_dialog_font(dlg, font);
        SetDlgItemTextW(dlg, ID_TEXT, r->text.c_str());
        SetDlgItemTextW(dlg, IDOK, L"关闭");
        // The text has the focus, from its start and with nothing selected:
        // a screen reader reads it, the arrows scroll it, Enter closes.
        HWND edit = GetDlgItem(dlg, ID_TEXT);
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, 0);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

std::wstring with_crlf(const std::string& text) {
    std::wstring out;
    for (const wchar_t c : to_wide(text)) {
        if (c == L'\n' && (out.empty() || out.back() != L'\r')) out += L'\r';
        out += c;
    }
    return out;
}

}  // namespace

void show_text_dialog(const std::string& title, const std::string& text) {
    Request r{to_wide(title), with_crlf(text)};
    DialogTemplate t;
    // Within a 1024 x 768 screen at 150 % scaling; a longer text scrolls.
    t.header(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 2, 360, 200);
    t.item(ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 7, 346, 164, ID_TEXT,
           0x0081);
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 296, 178, 57, 15, IDOK, 0x0080);
    flush_layout();  // behind it, the window shows what the text is about
    DialogBoxIndirectParamW(module_instance(), t.get(), application_window(), proc, reinterpret_cast<LPARAM>(&r));
}

}  // namespace platform
