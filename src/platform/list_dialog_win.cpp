/*
 * Builds a modal dialog in memory, runs it and returns the index of the entry picked.
 * choose_from_list puts the texts into a Request on its stack and passes its address as the
 * creation parameter; WM_INITDIALOG stores it in DWLP_USER, where WM_COMMAND finds it. The Request
 * outlives the window because DialogBoxIndirectParamW returns only when the dialog has ended. The
 * end code tells OK from cancel, and the index itself comes back in the Request. An installed
 * handler replaces all of this, even for an empty list.
 */
#include "platform/list_dialog.h"

#include <windows.h>

#include <algorithm>

#include "platform/dialog_template.h"
#include "platform/event_loop.h"
#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

ListChoiceHandler& handler() {
    static ListChoiceHandler h;
    return h;
}

constexpr WORD ID_PROMPT = 200;
constexpr WORD ID_LIST = 201;

struct Request {
    std::wstring title;
    std::wstring prompt;
    std::vector<std::wstring> items;
    std::wstring ok;
    // Stays empty until the user confirms with a row selected.
    std::optional<std::size_t> chosen;
};

INT_PTR CALLBACK proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        auto* r = reinterpret_cast<Request*>(lp);
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        HDC dc = GetDC(dlg);
        const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc) ReleaseDC(dlg, dc);
        HFONT font = font_handle({}, dpi > 0 ? dpi : 96);
        SetWindowTextW(dlg, r->title.c_str());
        set_dialog_font(dlg, font);
        SetDlgItemTextW(dlg, ID_PROMPT, r->prompt.c_str());
        SetDlgItemTextW(dlg, IDOK, r->ok.c_str());
        SetDlgItemTextW(dlg, IDCANCEL, L"取消");
        HWND list = GetDlgItem(dlg, ID_LIST);
        // A line wider than the list scrolls sideways instead of being cut.
        int widest = 0;
        HDC ldc = GetDC(list);
        // A new DC holds the system font, so the dialog's font must be selected for the widths to
        // be right. The old one goes back before the DC is released.
        HGDIOBJ old = SelectObject(ldc, font);
        for (const auto& item : r->items) {
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
            SIZE ext{};
            GetTextExtentPoint32W(ldc, item.c_str(), static_cast<int>(item.size()), &ext);
            widest = std::max<int>(widest, ext.cx);
        }
        SelectObject(ldc, old);
        ReleaseDC(list, ldc);
        // A list box does not work out this extent itself; without it the sideways scroll bar
        // would not appear. At 144 dpi a widest line of 400 gives 400 + 12 = 412.
        SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + MulDiv(8, dpi > 0 ? dpi : 96, 96)), 0);
        // Row 0 exists, because choose_from_list returns early for an empty list.
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        SetFocus(list);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
        auto* r = reinterpret_cast<Request*>(GetWindowLongPtrW(dlg, DWLP_USER));
        const WORD id = LOWORD(wp);
        // A double click counts as OK. Enter arrives as IDOK through the default button, Esc and
        // the close box as IDCANCEL.
        const bool picked = id == IDOK || (id == ID_LIST && HIWORD(wp) == LBN_DBLCLK);
        if (picked) {
            const LRESULT sel = SendDlgItemMessageW(dlg, ID_LIST, LB_GETCURSEL, 0, 0);
            // With no row selected the dialog still ends with IDOK, but chosen stays empty and the
            // caller gets nullopt.
            if (sel != LB_ERR && r) r->chosen = static_cast<std::size_t>(sel);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

ListChoiceHandler set_list_choice_handler(ListChoiceHandler h) {
    auto old = std::move(handler());
    handler() = std::move(h);
    return old;
}

std::optional<std::size_t> choose_from_list(const std::string& title, const std::string& prompt,
                                            const std::vector<std::string>& items, const std::string& ok_caption) {
    if (auto& h = handler()) {
        // Runs a copy, since h refers to the static and the handler may replace itself during the
        // call.
        auto copy = h;
        return copy(title, prompt, items);
    }
    if (items.empty()) return std::nullopt;
    Request r;
    r.prompt = to_wide(prompt);
    r.ok = to_wide(ok_caption);
    for (const auto& i : items) r.items.push_back(to_wide(i));

    DialogTemplate t;
    t.header(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 4, 300, 180);
    // The rows stack up within the height of 180: the prompt from 7 to 25, the list from 28 to
    // 152, the buttons from 158 to 173. Moving one means checking the others.
    t.item(SS_LEFT, 7, 7, 286, 18, ID_PROMPT, 0x0082);
    t.item(LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP, 7, 28, 286, 124, ID_LIST, 0x0083);
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 186, 158, 50, 15, IDOK, 0x0080);
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 243, 158, 50, 15, IDCANCEL, 0x0080);
    r.title = to_wide(title);
    flush_layout();  // behind it, the window shows what the choice is about
    const INT_PTR done =
        DialogBoxIndirectParamW(module_instance(), t.get(), application_window(), proc, reinterpret_cast<LPARAM>(&r));
    // A dialog that could not be created returns 0 or -1 and so counts as cancelled.
    if (done != IDOK) return std::nullopt;
    return r.chosen;
}

}  // namespace platform
