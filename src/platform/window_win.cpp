// Binding objects to windows and the window procedures: the thunk of our own
// windows, the subclass of standard controls, message dispatch with
// notifications reflected to the control they concern; the layout pass.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "platform/caught.h"
#include "platform/handles.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

// A standard control's object and the window procedure it had before ours,
// kept in the control's GWLP_USERDATA (the application's own slot: the
// standard controls never use it). Read in the process, no call into the
// wineserver as a window property would be. Owned by the window: freed at
// WM_NCDESTROY, or when our procedure is unhooked.
struct Subclass {
    Widget* widget = nullptr;
    WNDPROC original = nullptr;
};

ATOM g_own_atom = 0;

bool is_own_window(HWND h) { return h && g_own_atom && GetClassLongPtrW(h, GCW_ATOM) == g_own_atom; }

template <typename T>
T* user_data(HWND h) {
    return reinterpret_cast<T*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

void set_user_data(HWND h, const void* p) {
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
}

HWND g_application_window = nullptr;
std::vector<TopLevel*> g_pending_layouts;

UINT next_control_id() {
    static UINT id = 100;  // clear of IDOK and IDCANCEL
    return ++id;
}

}  // namespace

HINSTANCE module_instance() { return GetModuleHandleW(nullptr); }

HWND message_window(const wchar_t* class_name, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = module_instance();
    wc.lpszClassName = class_name;
    // A second registration of the class fails harmlessly.
    RegisterClassExW(&wc);
    return CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module_instance(), nullptr);
}

bool is_descendant_or_self(HWND ancestor, HWND h) {
    return h && ancestor && (h == ancestor || IsChild(ancestor, h));
}

HWND application_window() { return IsWindow(g_application_window) ? g_application_window : nullptr; }
void set_application_window(HWND h) { g_application_window = h; }

void layout_scheduled(TopLevel* top) {
    if (std::find(g_pending_layouts.begin(), g_pending_layouts.end(), top) == g_pending_layouts.end())
        g_pending_layouts.push_back(top);
}
void layout_unscheduled(TopLevel* top) {
    std::erase(g_pending_layouts, top);
}

void flush_layout() {
    // The moves of a layout send messages whose handlers may change the
    // layout again: that is the next round of this call, not a nested one.
    static bool flushing = false;
    if (flushing) return;
    flushing = true;
    try {
        for (int round = 0; round < 8 && !g_pending_layouts.empty(); ++round) {
            auto pending = g_pending_layouts;
            for (TopLevel* t : pending) Widget::Impl::run_layout(*t);
        }
    } catch (...) {
        log_caught("布置窗口");
    }
    flushing = false;
}

std::wstring window_text(HWND h) {
    if (!h) return {};
    int n = GetWindowTextLengthW(h);
    std::wstring s(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
    int got = GetWindowTextW(h, s.data(), static_cast<int>(s.size()));
    s.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return s;
}

// ---- window procedures ---------------------------------------------------

const wchar_t* Widget::Impl::own_class() {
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
    if (is_own_window(h)) return user_data<Widget>(h);
    // A standard control is ours only as a child of one of our windows: a
    // dialog's controls keep what their owner put in GWLP_USERDATA.
    if (!is_own_window(GetAncestor(h, GA_PARENT))) return nullptr;
    auto* s = user_data<Subclass>(h);
    return s ? s->widget : nullptr;
}

LRESULT Widget::Impl::call_default(Message& m) {
    return m.original ? CallWindowProcW(m.original, m.hwnd, m.id, m.wp, m.lp)
                      : DefWindowProcW(m.hwnd, m.id, m.wp, m.lp);
}

unique_hwnd Widget::Impl::detach(Widget* w) {
    HWND h = w->hwnd_;
    if (!h) return {};
    if (!w->subclassed_) {
        set_user_data(h, nullptr);
    } else if (auto* s = user_data<Subclass>(h)) {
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
    return unique_hwnd(w->window_.release());
}

// The classic thunk: the object is stored at WM_NCCREATE and forgotten at
// WM_NCDESTROY. A handler may destroy the object, so it is read again after.
LRESULT CALLBACK Widget::Impl::thunk(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        if (auto* w = static_cast<Widget*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams)) {
            w->hwnd_ = h;
            w->window_.reset(h);
            set_user_data(h, w);
        }
    }
    auto* w = user_data<Widget>(h);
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
            about = reinterpret_cast<HWND>(m.lp);
            break;
        case WM_NOTIFY:
            about = reinterpret_cast<NMHDR*>(m.lp)->hwndFrom;
            break;
        case WM_DRAWITEM:
            if (m.wp) about = reinterpret_cast<DRAWITEMSTRUCT*>(m.lp)->hwndItem;
            break;
        default:
            break;
        }
        if (about && about != m.hwnd) {
            Widget* child = from(about);
            if (child && child->on_reflected(m)) return m.result;
        }
        if (m.id == WM_SETFOCUS) focus_arrived(*w);
        if (w->on_message(m)) return m.result;
        if (w->window_focus_events_ && (m.id == WM_SETFOCUS || m.id == WM_KILLFOCUS)) {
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
    const wchar_t* own = own_class();
    bool is_own = cls == own;
    HWND parent = w.parent_ ? w.parent_->hwnd_ : nullptr;
    if (w.parent_ && !parent) throw std::logic_error("parent window is gone");
    std::wstring caption(text);
    HWND h;
    if (parent) {
        h = CreateWindowExW(ex_style, cls, caption.c_str(), style | WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(next_control_id())), module_instance(),
                            is_own ? &w : nullptr);
    } else {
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
    for (Container* p = w.parent_; p; p = p->parent_) {
        if (auto* view = dynamic_cast<ScrollView*>(p)) {
            view->scroll_into_view(w);
            return;
        }
    }
}

Widget* Widget::Impl::owner_of(HWND h) {
    for (; h; h = GetParent(h))
        if (Widget* w = from(h)) return w;
    return nullptr;
}

bool Widget::Impl::inside_scroll_view(HWND h) {
    Widget* w = owner_of(h);
    for (Container* p = w ? w->parent_ : nullptr; p; p = p->parent_)
        if (dynamic_cast<ScrollView*>(p)) return true;
    return false;
}

void Widget::Impl::dpi_changed_tree(Widget& w) {
    w.natural_cache_.reset();
    w.layout_dirty_ = true;
    w.dpi_changed();
    for (Widget* child : w.children_) dpi_changed_tree(*child);
}

void Widget::Impl::run_layout(TopLevel& top) {
    layout_unscheduled(&top);
    if (!top.hwnd_) return;
    RECT rc{};
    GetClientRect(top.hwnd_, &rc);
    Size client{rc.right - rc.left, rc.bottom - rc.top};
    if (client.w <= 0 || client.h <= 0) return;  // minimised
    top.placed_ = {0, 0, client.w, client.h};
    top.layout_dirty_ = false;
    static_cast<Widget&>(top).placed(top.placed_);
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

}  // namespace platform
