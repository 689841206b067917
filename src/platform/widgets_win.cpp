// The widget base: binding objects to windows, message dispatch with
// notifications reflected to the control they concern, lazy layout, fonts and
// DPI.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

#include "platform/caught.h"
#include "platform/handles.h"
#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

// A standard control's object and the window procedure it had before ours,
// kept in the control's GWLP_USERDATA (the application's own slot: the
// standard controls never use it). Read in the process, no call into the
// wineserver as a window property would be. Owned by the window: freed at
// WM_NCDESTROY, or when our procedure is unhooked.
struct Subclass {
    // Null once the object has been unbound while the procedure has to stay hooked; messages then
    // go straight to original.
    Widget* widget = nullptr;
    WNDPROC original = nullptr;
};

// Zero until own_class() has registered the class; until then is_own_window() answers false for
// every window.
ATOM g_own_atom = 0;

bool is_own_window(HWND h) { return h && g_own_atom && GetClassLongPtrW(h, GCW_ATOM) == g_own_atom; }

template <typename T>
T* user_data(HWND h) {
    // The caller must know which type the slot holds: a Widget for windows of our own class, a
    // Subclass for standard controls. Nothing here checks it.
    return reinterpret_cast<T*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

void set_user_data(HWND h, const void* p) {
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
}

HWND g_application_window = nullptr;
std::vector<TopLevel*> g_pending_layouts;


HDC measuring_dc() {
    // One memory DC serves every measurement, so each user must select the previous font back in
    // before returning.
    static unique_hdc dc(CreateCompatibleDC(nullptr));
    return dc.get();
}

LOGFONTW message_font(int dpi) {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static auto for_dpi = system_function<ForDpi>(L"user32.dll", "SystemParametersInfoForDpi");
    // The per-DPI call gives a font already sized for dpi, so it needs no scaling; the older call
    // below answers for the system DPI.
    if (for_dpi && for_dpi(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0, static_cast<UINT>(dpi)))
        return ncm.lfMessageFont;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
        // Scaled from the system DPI to the one asked for: a height of -12 at 96 DPI becomes -18
        // at 144.
        ncm.lfMessageFont.lfHeight = MulDiv(ncm.lfMessageFont.lfHeight, dpi, system_dpi());
        return ncm.lfMessageFont;
    }
    LOGFONTW lf{};
    // The last resort is 9 points, with 72 points to the inch: at 96 DPI that is 9 * 96 / 72 = 12.
    // The minus sign asks for character height rather than cell height.
    lf.lfHeight = -MulDiv(9, dpi, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(lf.lfFaceName, L"Segoe UI");
    return lf;
}

// Before a window goes off screen, move the focus out of it, so the keyboard
// never stays on something hidden.
void release_focus_from(HWND h) {
    HWND focus = GetFocus();
    if (!is_descendant_or_self(h, focus)) return;
    HWND root = GetAncestor(h, GA_ROOT);
    HWND next = root ? GetNextDlgTabItem(root, focus, FALSE) : nullptr;
    // Falls back to the root when there is no next tab stop or when it lies within h and would
    // vanish with it.
    SetFocus(next && !is_descendant_or_self(h, next) ? next : root);
}

UINT next_control_id() {
    static UINT id = 100;  // clear of IDOK and IDCANCEL
    // Incremented before use, so the first control gets 101 and no two controls share an id.
    return ++id;
}

}  // namespace

// ---- shared helpers ------------------------------------------------------

HINSTANCE module_instance() { return GetModuleHandleW(nullptr); }

HWND message_window(const wchar_t* class_name, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = module_instance();
    wc.lpszClassName = class_name;
    // A second registration of the class fails harmlessly.
    RegisterClassExW(&wc);
    // HWND_MESSAGE makes the window message-only: it is not shown or enumerated and gets no
    // broadcasts.
    return CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module_instance(), nullptr);
}

bool is_descendant_or_self(HWND ancestor, HWND h) {
    // IsChild() is false for the window itself, hence the separate comparison. A null on either
    // side gives false, so callers can pass GetFocus() unchecked.
    return h && ancestor && (h == ancestor || IsChild(ancestor, h));
}

// Checked on each call, so that a window destroyed in the meantime is reported as null rather than
// as a stale handle.
HWND application_window() { return IsWindow(g_application_window) ? g_application_window : nullptr; }
void set_application_window(HWND h) { g_application_window = h; }

void layout_scheduled(TopLevel* top) {
    // A top-level is listed once however many changes it had; this is what folds many changes into
    // one layout.
    if (std::find(g_pending_layouts.begin(), g_pending_layouts.end(), top) == g_pending_layouts.end())
        g_pending_layouts.push_back(top);
}
void layout_unscheduled(TopLevel* top) {
    g_pending_layouts.erase(std::remove(g_pending_layouts.begin(), g_pending_layouts.end(), top),
                            g_pending_layouts.end());
}

void flush_layout() {
    // The moves of a layout send messages whose handlers may change the
    // layout again: that is the next round of this call, not a nested one.
    static bool flushing = false;
    if (flushing) return;
    flushing = true;
    try {
        // Each round lays out what the one before scheduled. The limit of 8 ends a layout that
        // keeps changing itself; what is still pending then waits for the next call.
        for (int round = 0; round < 8 && !g_pending_layouts.empty(); ++round) {
            // A copy, because run_layout() takes its window off the list and handlers may add to
            // it during the loop.
            auto pending = g_pending_layouts;
            for (TopLevel* t : pending) Widget::Impl::run_layout(*t);
        }
    } catch (...) {
        // The exception ends the rounds but not the program, and control still reaches the line
        // that clears flushing; otherwise no layout would run again.
        log_caught("布置窗口");
    }
    flushing = false;
}

int system_dpi() {
    // Asked once and kept for the life of the process. Without a screen DC, or with a value that
    // is not positive, it is 96.
    static int dpi = [] {
        HDC dc = GetDC(nullptr);
        int d = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc) ReleaseDC(nullptr, dc);
        return d > 0 ? d : 96;
    }();
    return dpi;
}

int window_dpi(HWND h) {
    using ForWindow = UINT(WINAPI*)(HWND);
    static auto for_window = system_function<ForWindow>(L"user32.dll", "GetDpiForWindow");
    if (for_window && h) {
        // Zero means the handle is not valid; the system DPI then stands in, as it does where the
        // function does not exist.
        UINT d = for_window(h);
        if (d) return static_cast<int>(d);
    }
    return system_dpi();
}

int system_metric(int index, int dpi) {
    using ForDpi = int(WINAPI*)(int, UINT);
    static auto for_dpi = system_function<ForDpi>(L"user32.dll", "GetSystemMetricsForDpi");
    if (for_dpi) return for_dpi(index, static_cast<UINT>(dpi));
    // Without the per-DPI function the metric is scaled by proportion and rounded: 17 pixels at 96
    // DPI become 26 at 144 (25.5 rounded up).
    return MulDiv(GetSystemMetrics(index), dpi, system_dpi());
}

HFONT font_handle(FontSpec font, int dpi) {
    // The cache owns the fonts and never drops them, so callers may keep a handle but must not
    // delete it. The DPI is part of the key, since the same spec needs another height on another
    // monitor.
    static std::map<std::tuple<int, bool, int>, unique_hfont> cache;
    auto key = std::make_tuple(font.points, font.bold, dpi);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    LOGFONTW lf = message_font(dpi);
    // Points to pixels: 10 points at 144 DPI give 10 * 144 / 72 = 20. With 0 points the height
    // from message_font() stays.
    if (font.points > 0) lf.lfHeight = -MulDiv(font.points, dpi, 72);
    if (font.bold) lf.lfWeight = FW_BOLD;
    HFONT f = CreateFontIndirectW(&lf);
    // The stock font is not ours to delete, so it is kept out of the owning cache; the next call
    // tries to create the font again.
    if (!f) f = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    else cache.emplace(key, unique_hfont(f));
    return f;
}

FontMetrics font_metrics(HFONT font) {
    // Keyed by the handle, which holds because font_handle() never frees its fonts: a freed handle
    // could come back as a different font with stale metrics.
    static std::map<HFONT, FontMetrics> cache;
    auto it = cache.find(font);
    if (it != cache.end()) return it->second;
    FontMetrics m;
    HDC dc = measuring_dc();
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    // When a query fails, the defaults of FontMetrics stay in place.
    if (GetTextMetricsW(dc, &tm)) m.line_height = tm.tmHeight;
    SIZE zero{};
    if (GetTextExtentPoint32W(dc, L"0", 1, &zero)) m.char_width = zero.cx;
    SelectObject(dc, old);
    cache.emplace(font, m);
    return m;
}

SIZE text_extent(HFONT font, std::wstring_view text) {
    HDC dc = measuring_dc();
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    // GetTextExtentPoint32W measures a single line and does not break at line feeds, so text that
    // holds one goes through DrawTextW.
    if (text.find(L'\n') == std::wstring_view::npos) {
        GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &s);
    } else {
        RECT r{0, 0, 0, 0};
        // DT_CALCRECT only computes the rectangle and draws nothing; starting from an empty one,
        // it grows to the widest line and the sum of the line heights. DT_NOPREFIX counts an
        // ampersand as a character.
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX);
        s = {r.right - r.left, r.bottom - r.top};
    }
    SelectObject(dc, old);
    return s;
}

COLORREF to_colorref(Color c) { return RGB(c.r, c.g, c.b); }

HBRUSH solid_brush(Color c) {
    static std::map<COLORREF, unique_hbrush> cache;
    // The packed colour is the key, so equal colours share one brush, which the cache owns and
    // callers must not delete.
    COLORREF ref = to_colorref(c);
    auto it = cache.find(ref);
    if (it != cache.end()) return it->second.get();
    HBRUSH b = CreateSolidBrush(ref);
    cache.emplace(ref, unique_hbrush(b));
    return b;
}

namespace {
int g_high_contrast = -1;  // not asked yet
}

// The flags as the system keeps them in the user's registry, a decimal text.
// Workaround for Wine, whose SPI_GETHIGHCONTRAST always answers "off"; on
// Windows both agree.
bool high_contrast_in_registry() {
    wchar_t text[16] = {};
    // In bytes, terminator included, as the registry call wants it. A value too long for the
    // buffer makes the call fail, which counts as off.
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Accessibility\\HighContrast", L"Flags", RRF_RT_REG_SZ,
                     nullptr, text, &size) != ERROR_SUCCESS)
        return false;
    char digits[16] = {};
    // Stops at the first character that is not a digit and after 15 at most, so the zero-filled
    // buffer stays terminated. Text without leading digits leaves flags at 0.
    for (int i = 0; i < 15 && text[i] >= L'0' && text[i] <= L'9'; ++i) digits[i] = static_cast<char>(text[i]);
    unsigned long flags = 0;
    std::from_chars(digits, digits + std::strlen(digits), flags);
    // The flag is the lowest bit: "127" means on, "126" off.
    return (flags & HCF_HIGHCONTRASTON) != 0;
}

bool high_contrast() {
    // Negative means not asked yet; the answer is then kept as 0 or 1, because this runs for every
    // colour that is painted.
    if (g_high_contrast < 0) {
        HIGHCONTRASTW hc{};
        hc.cbSize = sizeof hc;
        const bool on = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) &&
                        (hc.dwFlags & HCF_HIGHCONTRASTON);
        g_high_contrast = on || high_contrast_in_registry();
    }
    return g_high_contrast > 0;
}

// Only forgets the answer; the next high_contrast() call asks the system again.
void system_colors_changed() { g_high_contrast = -1; }

COLORREF color_or_system(const std::optional<Color>& c, int system_index) {
    return c && !high_contrast() ? to_colorref(*c) : GetSysColor(system_index);
}

HBRUSH brush_or_system(const std::optional<Color>& c, int system_index) {
    // Either brush belongs to someone else, the cache or the system, so the caller never deletes
    // it.
    return c && !high_contrast() ? solid_brush(*c) : GetSysColorBrush(system_index);
}

std::wstring window_text(HWND h) {
    if (!h) return {};
    int n = GetWindowTextLengthW(h);
    // One more than the length, for the terminator GetWindowTextW writes: for 5 characters the
    // buffer holds 6, and the string is then cut to the 5 copied.
    std::wstring s(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
    int got = GetWindowTextW(h, s.data(), static_cast<int>(s.size()));
    s.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return s;
}

// ---- window procedures ---------------------------------------------------

const wchar_t* Widget::Impl::own_class() {
    // The initializer runs once, on the first call. Later calls return the same pointer, which
    // create() relies on to recognise the class by comparing addresses.
    static const wchar_t* name = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES |
                                                 ICC_WIN95_CLASSES | ICC_LINK_CLASS};
        InitCommonControlsEx(&icc);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &Widget::Impl::thunk;
        wc.hInstance = module_instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wc.lpszClassName = L"QuorvaneWindow";
        g_own_atom = RegisterClassExW(&wc);
        if (!g_own_atom) g_own_atom = static_cast<ATOM>(GetClassInfoExW(module_instance(), wc.lpszClassName, &wc));
        return L"QuorvaneWindow";
    }();
    return name;
}

Widget* Widget::Impl::from(HWND h) {
    if (!h) return nullptr;
    // The class decides how the slot is read: our own windows hold the Widget itself, standard
    // controls a Subclass record. Taking one for the other would follow a wrong pointer.
    if (is_own_window(h)) return user_data<Widget>(h);
    // A standard control is ours only as a child of one of our windows: a
    // dialog's controls keep what their owner put in GWLP_USERDATA.
    if (!is_own_window(GetAncestor(h, GA_PARENT))) return nullptr;
    auto* s = user_data<Subclass>(h);
    return s ? s->widget : nullptr;
}

LRESULT Widget::Impl::call_default(Message& m) {
    // The earlier procedure has to go through CallWindowProcW, since the value GetWindowLongPtrW
    // returns may be a special handle rather than a plain function address.
    return m.original ? CallWindowProcW(m.original, m.hwnd, m.id, m.wp, m.lp)
                      : DefWindowProcW(m.hwnd, m.id, m.wp, m.lp);
}

unique_hwnd Widget::Impl::detach(Widget* w) {
    HWND h = w->hwnd_;
    // An object without a window yields an empty handle, so a second call does no harm.
    if (!h) return {};
    if (!w->subclassed_) {
        set_user_data(h, nullptr);
    } else if (auto* s = user_data<Subclass>(h)) {
        // The old procedure can be put back only while ours is the outermost one; otherwise the
        // write would cut out whoever hooked in later.
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC)) == &Widget::Impl::subclassed) {
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->original));
            set_user_data(h, nullptr);
            delete s;
        } else {
            // Someone subclassed the control after us: our procedure stays in
            // the chain and only passes messages on until the window is gone.
            s->widget = nullptr;
        }
    }
    w->subclassed_ = false;
    w->hwnd_ = nullptr;
    w->shown_ = false;
    // Ownership passes to the caller: letting the result go out of scope destroys the window, as
    // ~Widget() does, while release() leaves it alone, as the WM_NCDESTROY handlers do.
    return unique_hwnd(w->window_.release());
}

// The classic thunk: the object is stored at WM_NCCREATE and forgotten at
// WM_NCDESTROY. A handler may destroy the object, so it is read again after.
LRESULT CALLBACK Widget::Impl::thunk(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        if (auto* w = static_cast<Widget*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams)) {
            // Bound before the message is dispatched, so that on_message() sees a complete object
            // from WM_NCCREATE on.
            w->hwnd_ = h;
            w->window_.reset(h);
            set_user_data(h, w);
        }
    }
    auto* w = user_data<Widget>(h);
    // Messages that come before WM_NCCREATE or after the unbinding find no object and get the
    // default handling.
    if (!w) return DefWindowProcW(h, msg, wp, lp);
    Message m{h, msg, wp, lp, 0, nullptr};
    LRESULT r = dispatch(w, m);
    if (msg == WM_NCDESTROY) {
        if (auto* still = user_data<Widget>(h)) detach(still).release();  // the window is going by itself
    }
    return r;
}

LRESULT CALLBACK Widget::Impl::subclassed(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* s = user_data<Subclass>(h);
    if (!s) return DefWindowProcW(h, msg, wp, lp);  // not reached: bound before installed
    // Copied out first, because a handler may destroy the widget, and detach() then deletes the
    // record s points to.
    const WNDPROC original = s->original;
    LRESULT r;
    if (s->widget) {
        Message m{h, msg, wp, lp, 0, original};
        r = dispatch(s->widget, m);
    } else {
        r = CallWindowProcW(original, h, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        // The window is going by itself.
        if (auto* still = user_data<Subclass>(h)) {
            if (still->widget) detach(still->widget).release();
            // detach() has usually freed the record and cleared the slot already. It is still
            // there when another subclass sits on top of ours or the widget went earlier, and only
            // then is it deleted here.
            if (user_data<Subclass>(h) == still) {
                set_user_data(h, nullptr);
                delete still;
            }
        }
    }
    return r;
}

LRESULT Widget::Impl::dispatch(Widget* w, Message& m) {
    try {
        // Notifications about a child control go to that control's object.
        HWND about = nullptr;
        switch (m.id) {
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
            // The sender's handle is in lParam for all of these. It is null for menu and
            // accelerator commands and for the window's own scroll bars, which therefore go to the
            // window itself.
            about = reinterpret_cast<HWND>(m.lp);
            break;
        case WM_NOTIFY:
            about = reinterpret_cast<NMHDR*>(m.lp)->hwndFrom;
            break;
        case WM_DRAWITEM:
            // A zero wParam means that a menu item is to be drawn, so there is no control to ask.
            if (m.wp) about = reinterpret_cast<DRAWITEMSTRUCT*>(m.lp)->hwndItem;
            break;
        default:
            break;
        }
        if (about && about != m.hwnd) {
            // The control's object has the first say. If there is none or it declines, the message
            // goes on to the receiving window's own on_message().
            Widget* child = from(about);
            if (child && child->on_reflected(m)) return m.result;
        }
        if (m.id == WM_SETFOCUS) focus_arrived(*w);
        if (w->on_message(m)) return m.result;
        if (w->window_focus_events_ && (m.id == WM_SETFOCUS || m.id == WM_KILLFOCUS)) {
            // The default handling runs first, so the control has finished its own focus change,
            // such as showing the caret, when the callback runs.
            LRESULT r = call_default(m);
            if (m.id == WM_SETFOCUS) fire(w->on_focus_in);
            else fire(w->on_focus_out);
            return r;
        }
        return call_default(m);
    } catch (...) {
        // Nothing unwinds through user32.
        log_caught("处理窗口消息");
        return 0;
    }
}

HWND Widget::Impl::create(Widget& w, const wchar_t* cls, DWORD style, DWORD ex_style, std::wstring_view text,
                          Size outer_size) {
    // Called for standard controls too: the first call also initialises the common control classes
    // they are made from.
    const wchar_t* own = own_class();
    bool is_own = cls == own;
    HWND parent = w.parent_ ? w.parent_->hwnd_ : nullptr;
    // Going on with a null parent would make a top-level window out of a child, so this is an
    // error instead.
    if (w.parent_ && !parent) throw std::logic_error("parent window is gone");
    // A string_view need not end in a null character, which CreateWindowExW requires.
    std::wstring caption(text);
    HWND h;
    if (parent) {
        // Children start with no size and get their place from the layout. The last argument
        // carries the object to thunk(); standard controls get null there and are bound by
        // attach() afterwards.
        h = CreateWindowExW(ex_style, cls, caption.c_str(), style | WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(next_control_id())), module_instance(),
                            is_own ? &w : nullptr);
    } else {
        // Both sides must be positive for the size to count: 800 by 0 leaves the whole size to the
        // system.
        const bool sized = outer_size.w > 0 && outer_size.h > 0;
        h = CreateWindowExW(ex_style, cls, caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                            sized ? outer_size.w : CW_USEDEFAULT, sized ? outer_size.h : CW_USEDEFAULT, nullptr,
                            nullptr, module_instance(), is_own ? &w : nullptr);
    }
    if (!h) throw std::runtime_error("CreateWindowExW failed");
    if (!is_own) {
        w.attach(h);
        // Our own windows draw with font_ themselves.
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle(w.font_, w.dpi())), FALSE);
    }
    return h;
}

void Widget::Impl::focus_arrived(Widget& w) {
    // Starts at the parent, so a canvas that gets the focus does not scroll itself. Only the
    // nearest canvas is asked.
    for (Container* p = w.parent_; p; p = p->parent_) {
        if (auto* canvas = dynamic_cast<Canvas*>(p)) {
            canvas->scroll_into_view(w);
            return;
        }
    }
}

Widget* Widget::Impl::owner_of(HWND h) {
    // Windows without an object, such as the edit inside a drop-down list, are passed over on the
    // way up.
    for (; h; h = GetParent(h))
        if (Widget* w = from(h)) return w;
    return nullptr;
}

bool Widget::Impl::inside_canvas(HWND h) {
    Widget* w = owner_of(h);
    // The search begins above the owner, so a canvas does not count as lying inside itself.
    for (Container* p = w ? w->parent_ : nullptr; p; p = p->parent_)
        if (dynamic_cast<Canvas*>(p)) return true;
    return false;
}

void Widget::Impl::dpi_changed_tree(Widget& w) {
    // The stale size goes before dpi_changed() runs, and parents come before children. The
    // top-level's dpi_ must already hold the new value, because dpi() reads it when the fonts are
    // sent again.
    w.natural_cache_.reset();
    w.layout_dirty_ = true;
    w.dpi_changed();
    if (auto* c = dynamic_cast<Container*>(&w))
        for (Widget* child : c->children_) dpi_changed_tree(*child);
}

void Widget::Impl::run_layout(TopLevel& top) {
    // Taken off the list first, so that a change made during this layout puts the window back for
    // another round instead of being lost.
    layout_unscheduled(&top);
    if (!top.hwnd_) return;
    RECT rc{};
    GetClientRect(top.hwnd_, &rc);
    Size client{rc.right - rc.left, rc.bottom - rc.top};
    if (client.w <= 0 || client.h <= 0) return;  // minimised
    top.placed_ = {0, 0, client.w, client.h};
    if (client != top.client_seen_) {
        top.client_seen_ = client;
        // Runs before arrange(), so what the callback changes for the new size is already part of
        // this pass. client_seen_ is set before it and keeps the same size from being announced
        // twice.
        fire(top.on_client_resized, client);
    }
    top.arrange(client);
    top.layout_dirty_ = false;
}

// ---- Widget --------------------------------------------------------------

Widget::Widget(Container* parent) : parent_(parent) {
    if (parent_) parent_->children_.push_back(this);
}

Widget::~Widget() {
    if (parent_) {
        Container* p = parent_;
        // The parent forgets this widget, first in its layout lists and then among its children,
        // before it is asked for a new layout; otherwise a pass could reach a destroyed object.
        p->child_gone(this);
        auto erase = [this](std::vector<Widget*>& v) { v.erase(std::remove(v.begin(), v.end(), this), v.end()); };
        erase(p->children_);
        bool was_managed = managed_ != Managed::none;
        parent_ = nullptr;
        if (was_managed && p->hwnd_) p->invalidate_layout();
    }
    if (hwnd_) {
        // Once detached, the object gets none of the messages that the focus change and the
        // destruction send. The window itself is destroyed when the local handle leaves the block.
        unique_hwnd window = Impl::detach(this);
        release_focus_from(window.get());
    }
}

void Widget::attach(NativeWindow h) {
    hwnd_ = h;
    window_.reset(h);
    // Bound first: the control's procedure is known before any message
    // reaches ours.
    auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC));
    set_user_data(h, new Subclass{this, original});
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Impl::subclassed));
    subclassed_ = true;
}

TopLevel* Widget::top_level() const noexcept {
    const Widget* w = this;
    while (w->parent_) w = w->parent_;
    // Null when the chain ends in something other than a top-level, as for a widget whose
    // container was destroyed before it.
    return dynamic_cast<TopLevel*>(const_cast<Widget*>(w));
}

int Widget::dpi() const {
    // The value stored in the top-level is used, so all widgets in one window scale alike.
    if (TopLevel* t = top_level()) return t->dpi_;
    return system_dpi();
}

int Widget::scale(int px96) const { return layout::scale_px(px96, dpi()); }

void Widget::invalidate_layout() {
    Widget* w = this;
    // Clears the cached size at every level up to the top-level, since a container's size is made
    // from its children's. An unmanaged widget ends the climb after marking itself.
    for (;;) {
        w->natural_cache_.reset();
        w->layout_dirty_ = true;
        if (!w->parent_) {
            auto* top = dynamic_cast<TopLevel*>(w);
            if (top && top->hwnd_) layout_scheduled(top);
            return;
        }
        if (w->managed_ == Managed::none) return;  // off screen: nothing above depends on it
        w = w->parent_;
    }
}

void Widget::pack(const PackOptions& options) {
    if (!parent_) throw std::logic_error("pack: no parent");
    auto& stacked = parent_->stacked_;
    auto& gridded = parent_->gridded_;
    // Checked before anything is changed, so a throw leaves both lists as they were. A widget that
    // is the grid's only member may still switch to pack.
    if (std::any_of(gridded.begin(), gridded.end(), [this](Widget* w) { return w != this; }))
        throw std::logic_error("pack: parent already uses grid");
    gridded.erase(std::remove(gridded.begin(), gridded.end(), this), gridded.end());
    // Removed before the position is looked up, because erasing invalidates iterators. Packing
    // again therefore moves the widget: with A, B, C in the list, packing C before A gives C, A,
    // B.
    stacked.erase(std::remove(stacked.begin(), stacked.end(), this), stacked.end());
    auto pos = stacked.end();
    // If both are given, after wins. A sibling that is not in this stack puts the widget at the
    // end.
    if (options.after) {
        auto it = std::find(stacked.begin(), stacked.end(), options.after);
        if (it != stacked.end()) pos = it + 1;
    } else if (options.before) {
        auto it = std::find(stacked.begin(), stacked.end(), options.before);
        if (it != stacked.end()) pos = it;
    }
    stacked.insert(pos, this);
    pack_ = options;
    // The siblings matter only for the insertion above; keeping the pointers could leave them
    // dangling once a sibling is destroyed.
    pack_.after = pack_.before = nullptr;
    managed_ = Managed::pack;
    // Makes apply() visit the widget even if it ends up in the slot it had, so that its own
    // children are laid out.
    layout_dirty_ = true;
    parent_->invalidate_layout();
}

void Widget::grid(const GridOptions& options) {
    if (!parent_) throw std::logic_error("grid: no parent");
    auto& stacked = parent_->stacked_;
    auto& gridded = parent_->gridded_;
    if (std::any_of(stacked.begin(), stacked.end(), [this](Widget* w) { return w != this; }))
        throw std::logic_error("grid: parent already uses pack");
    stacked.erase(std::remove(stacked.begin(), stacked.end(), this), stacked.end());
    // A widget already in the grid keeps its index and only takes the new options, so repeated
    // calls add no duplicate.
    if (std::find(gridded.begin(), gridded.end(), this) == gridded.end()) gridded.push_back(this);
    grid_ = options;
    managed_ = Managed::grid;
    layout_dirty_ = true;
    parent_->invalidate_layout();
}

void Widget::forget() {
    if (!parent_ || (managed_ != Managed::pack && managed_ != Managed::grid)) return;
    auto erase = [this](std::vector<Widget*>& v) { v.erase(std::remove(v.begin(), v.end(), this), v.end()); };
    erase(parent_->stacked_);
    erase(parent_->gridded_);
    managed_ = Managed::none;
    // Hidden here and now, because the layout no longer lists this widget and apply() would never
    // reach it.
    if (hwnd_ && shown_) {
        release_focus_from(hwnd_);
        ShowWindow(hwnd_, SW_HIDE);
    }
    shown_ = false;
    // With an empty rectangle on record, the next pack() or grid() counts as a move even into the
    // same slot.
    placed_ = {};
    parent_->invalidate_layout();
}

bool Widget::is_managed() const noexcept { return managed_ != Managed::none; }

void Widget::set_width_chars(int chars) {
    width_chars_ = std::max(chars, 0);
    invalidate_layout();
}
void Widget::set_height_lines(int lines) {
    height_lines_ = std::max(lines, 0);
    invalidate_layout();
}
void Widget::set_width_px(int px96) {
    width_px_ = std::max(px96, 0);
    invalidate_layout();
}
void Widget::set_height_px(int px96) {
    height_px_ = std::max(px96, 0);
    invalidate_layout();
}

int Widget::height_for_width(int) { return natural_size().h; }

Size Widget::natural_size() {
    // Hints in characters and lines are not applied here; only the pixel hints override what
    // measure() returns, each for its own axis.
    if (!natural_cache_) {
        Size s = measure();
        if (width_px_) s.w = scale(width_px_);
        if (height_px_) s.h = scale(height_px_);
        natural_cache_ = s;
    }
    return *natural_cache_;
}

bool Widget::is_visible_on_screen() const {
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return false;
    HWND root = GetAncestor(hwnd_, GA_ROOT);
    // A minimised window still counts as visible for IsWindowVisible, so the root is asked
    // separately.
    return !(root && IsIconic(root));
}

void Widget::set_focus() {
    if (hwnd_) SetFocus(hwnd_);
}

bool Widget::has_focus() const { return hwnd_ && is_descendant_or_self(hwnd_, GetFocus()); }

bool Widget::on_message(Message&) { return false; }
bool Widget::on_reflected(Message&) { return false; }
Size Widget::measure() { return {}; }
void Widget::placed(const Rect&) {}
Rect Widget::window_rect(const Rect& r) { return r; }

void Widget::dpi_changed() {
    // Only subclassed standard controls are sent the font; windows of our own class draw with
    // font_ themselves.
    if (hwnd_ && subclassed_)
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle(font_, dpi())), TRUE);
}

// ---- Container -----------------------------------------------------------

Container::Container(Container* parent) : Widget(parent) {}

Container::~Container() {
    // Children may outlive the container, so their back pointers are cleared; their destructors
    // then skip the parent instead of reaching into a destroyed one.
    for (Widget* c : children_) c->parent_ = nullptr;
    children_.clear();
}

void Container::child_gone(Widget* child) {
    auto erase = [child](std::vector<Widget*>& v) { v.erase(std::remove(v.begin(), v.end(), child), v.end()); };
    erase(stacked_);
    erase(gridded_);
}

// The children's natural sizes and options, as the layout takes them.
std::vector<layout::StackItem> Container::stack_items(int dpi) {
    std::vector<layout::StackItem> items;
    items.reserve(stacked_.size());
    // The items keep the order of stacked_, which lets arrange() match each rectangle to its
    // widget by index. Natural sizes are already in device pixels, so only the padding is scaled.
    for (Widget* w : stacked_) {
        const PackOptions& o = w->pack_;
        items.push_back({w->natural_size(), o.side, o.fill, o.expand, o.anchor, layout::scale_pad(o.pad, dpi)});
    }
    return items;
}

std::vector<layout::GridItem> Container::grid_items(int dpi) {
    std::vector<layout::GridItem> items;
    items.reserve(gridded_.size());
    for (Widget* w : gridded_) {
        const GridOptions& g = w->grid_;
        items.push_back({w->natural_size(), g.row, g.column, g.rowspan, g.columnspan, g.sticky,
                         layout::scale_pad(g.pad, dpi)});
    }
    return items;
}

Size Container::measure() {
    // pack() and grid() refuse to mix in one parent, so at most one list has entries and the order
    // of these tests does not matter.
    if (!stacked_.empty()) return layout::stack_natural(stack_items(dpi()));
    if (!gridded_.empty()) return layout::grid_natural(grid_items(dpi()));
    return {};
}

void Container::arrange(Size client) {
    std::vector<Placement> placement;
    if (!stacked_.empty()) {
        auto rects = layout::stack_arrange(stack_items(dpi()), client);
        for (std::size_t i = 0; i < rects.size(); ++i) placement.push_back({stacked_[i], rects[i]});
    } else if (!gridded_.empty()) {
        // Unlike the stack, the grid is computed from its items alone; the client size plays no
        // part.
        auto rects = layout::grid_arrange(grid_items(dpi()));
        for (std::size_t i = 0; i < rects.size(); ++i) placement.push_back({gridded_[i], rects[i]});
    }
    apply(placement);
}

// Only the size is passed on: children are placed relative to this window's client area, wherever
// the window itself lies.
void Container::placed(const Rect& r) { arrange({r.w, r.h}); }

void Container::apply(const std::vector<Placement>& placement) {
    HDWP dwp = BeginDeferWindowPos(static_cast<int>(placement.size()));
    std::vector<bool> touched(placement.size(), false);
    for (std::size_t i = 0; i < placement.size(); ++i) {
        const auto& p = placement[i];
        Widget* w = p.widget;
        if (!w->hwnd_) continue;
        bool show = p.visible && p.rect.w > 0 && p.rect.h > 0;
        // Unchanged children are left out of the batch. The slot is compared rather than the
        // window rectangle, which window_rect() may have made different.
        if (p.rect == w->placed_ && show == w->shown_) continue;
        touched[i] = true;
        // Must come before the move, while the window is still shown and the next tab stop can be
        // found from it.
        if (!show && w->shown_) release_focus_from(w->hwnd_);
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
        const Rect r = w->window_rect(p.rect);
        if (dwp) dwp = DeferWindowPos(dwp, w->hwnd_, nullptr, r.x, r.y, r.w, r.h, flags);
        // Reached when the batch could not be started or has just failed; the remaining windows
        // are then moved directly.
        if (!dwp) SetWindowPos(w->hwnd_, nullptr, r.x, r.y, r.w, r.h, flags);
    }
    if (dwp) EndDeferWindowPos(dwp);
    for (std::size_t i = 0; i < placement.size(); ++i) {
        const auto& p = placement[i];
        Widget* w = p.widget;
        if (!w->hwnd_) continue;
        // An unmoved child is skipped only if nothing below it changed; otherwise placed() must
        // still run to arrange its contents.
        if (!touched[i] && !w->layout_dirty_) continue;
        w->placed_ = p.rect;
        w->shown_ = p.visible && p.rect.w > 0 && p.rect.h > 0;
        // Cleared first: a widget that finds in placed() that it needs
        // another size stays marked for the next pass.
        w->layout_dirty_ = false;
        w->placed(p.rect);
    }
}

}  // namespace platform
