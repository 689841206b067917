// Windows that hold others: the main window, frames, the notebook and the
// canvas.
#include <windows.h>
#include <windowsx.h>

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/caught.h"
#include "platform/handles.h"
#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {


constexpr DWORD kTopLevelStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// The outer size of a top-level window around a client area of this size.
Size outer_size(Size client, int dpi) {
    RECT r{0, 0, client.w, client.h};
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static auto adjust = system_function<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!(adjust && adjust(&r, kTopLevelStyle, FALSE, 0, static_cast<UINT>(dpi))))
        AdjustWindowRectEx(&r, kTopLevelStyle, FALSE, 0);
    return {r.right - r.left, r.bottom - r.top};
}

RECT work_area(HWND h) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi)) return mi.rcWork;
    RECT r{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// Moved and, where it must be, made smaller so that the whole window lies in
// the work area of its monitor (off the taskbar).
void fit_to_work_area(HWND h) {
    const RECT wa = work_area(h);
    RECT r;
    if (!GetWindowRect(h, &r) || wa.right <= wa.left || wa.bottom <= wa.top) return;
    const int w = std::min<int>(r.right - r.left, wa.right - wa.left);
    const int ht = std::min<int>(r.bottom - r.top, wa.bottom - wa.top);
    const int x = std::clamp<int>(r.left, wa.left, wa.right - w);
    const int y = std::clamp<int>(r.top, wa.top, wa.bottom - ht);
    if (x != r.left || y != r.top || w != r.right - r.left || ht != r.bottom - r.top)
        SetWindowPos(h, nullptr, x, y, w, ht, SWP_NOZORDER | SWP_NOACTIVATE);
}

void fill_background(HDC dc, HWND h, const std::optional<Color>& bg) {
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, brush_or_system(bg, COLOR_BTNFACE));
}

}  // namespace

bool& event_loop_running() {
    static bool running = false;
    return running;
}

// ---- TopLevel ------------------------------------------------------------

struct TopLevel::Icons {
    unique_hicon big;
    unique_hicon small;
};

TopLevel::TopLevel(const std::string& title, int width_px96, int height_px96) : Container(nullptr) {
    auto outer = [&](int dpi) {
        return outer_size({layout::scale_px(width_px96, dpi), layout::scale_px(height_px96, dpi)}, dpi);
    };
    // Made at its size for the primary monitor's DPI, where it opens unless
    // the system puts it elsewhere; sized again only then.
    system_colors_changed();  // a window made after a change of theme asks again
    HWND h = Impl::create(*this, Impl::own_class(), kTopLevelStyle, 0, to_wide(title), outer(system_dpi()));
    dpi_ = window_dpi(h);
    if (dpi_ != system_dpi()) {
        const Size s = outer(dpi_);
        SetWindowPos(h, nullptr, 0, 0, s.w, s.h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    fit_to_work_area(h);
    if (!application_window()) set_application_window(h);
}

TopLevel::~TopLevel() {
    layout_unscheduled(this);
    if (application_window() == hwnd_) set_application_window(nullptr);
    Impl::detach(this);  // and the window goes with what it returns
}

std::string TopLevel::title() const { return to_utf8(window_text(hwnd_)); }

bool TopLevel::set_icon_file(const std::string& path) {
    if (!hwnd_) return false;
    std::wstring file = to_wide(path);
    auto load = [&](int metric) {
        int size = system_metric(metric, dpi_);
        return static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
    };
    auto icons = std::make_unique<Icons>();
    icons->big.reset(load(SM_CXICON));
    icons->small.reset(load(SM_CXSMICON));
    if (!icons->big && !icons->small) return false;
    HICON big = icons->big ? icons->big.get() : icons->small.get();
    HICON small = icons->small ? icons->small.get() : icons->big.get();
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    icons_ = std::move(icons);  // the old ones go only after the window took the new
    return true;
}

void TopLevel::show() {
    if (!hwnd_) return;
    Impl::run_layout(*this);
    // The first paint comes from the event loop, which answers input first;
    // painting every child here would hold up the first turn of the loop.
    // Workaround for Wine, whose ShowWindow erases the frame and background of
    // every child before it returns: the first showing is ShowWindow(SW_SHOW)'s
    // SetWindowPos (top of the z-order, activated) with SWP_DEFERERASE, which
    // leaves the erasing to each window's WM_PAINT, as on Windows.
    if (IsWindowVisible(hwnd_)) {
        ShowWindow(hwnd_, SW_SHOW);
        return;
    }
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_DEFERERASE);
    // The keyboard starts on the first control, as in a dialog.
    if (!is_descendant_or_self(hwnd_, GetFocus()) || GetFocus() == hwnd_) {
        if (HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE)) SetFocus(first);
    }
}

void TopLevel::close() {
    if (hwnd_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

bool TopLevel::on_message(Message& m) {
    switch (m.id) {
    case WM_SIZE:
        if (m.wp != SIZE_MINIMIZED) Impl::run_layout(*this);
        return false;
    case WM_GETMINMAXINFO: {
        // What the widgets ask for, but never more than the work area holds.
        const Size least = outer_size(natural_size(), dpi_);
        const RECT wa = work_area(m.hwnd);
        auto* mmi = reinterpret_cast<MINMAXINFO*>(m.lp);
        mmi->ptMinTrackSize.x = std::max<LONG>(mmi->ptMinTrackSize.x, std::min<LONG>(least.w, wa.right - wa.left));
        mmi->ptMinTrackSize.y = std::max<LONG>(mmi->ptMinTrackSize.y, std::min<LONG>(least.h, wa.bottom - wa.top));
        m.result = 0;
        return true;
    }
    case WM_DPICHANGED: {
        dpi_ = HIWORD(m.wp);
        Impl::dpi_changed_tree(*this);
        const RECT* r = reinterpret_cast<const RECT*>(m.lp);
        SetWindowPos(m.hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Impl::run_layout(*this);
        return true;
    }
    case WM_ACTIVATE:
        // Keep the focused control across a switch to another program.
        if (LOWORD(m.wp) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(m.hwnd, f)) saved_focus_ = f;
            return false;
        }
        if (saved_focus_ && IsWindow(saved_focus_) && IsChild(m.hwnd, saved_focus_) &&
            IsWindowVisible(saved_focus_)) {
            SetFocus(saved_focus_);
            return true;
        }
        return false;
    case WM_COMMAND:
        // IDOK / IDCANCEL that dialog navigation sends for Enter and Escape.
        return m.lp == 0;
    case WM_CLOSE:
        if (on_close_request) {
            bool close = true;
            try {
                close = on_close_request();
            } catch (...) {
                // A failing question never traps the user in the window.
                log_caught("关闭窗口前询问");
            }
            if (!close) {
                m.result = 0;
                return true;
            }
        }
        return false;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
        system_colors_changed();
        // Only top-level windows get it; the common controls below keep
        // their colours until they are told.
        if (m.id == WM_SYSCOLORCHANGE)
            EnumChildWindows(
                m.hwnd,
                [](HWND child, LPARAM) -> BOOL {
                    SendMessageW(child, WM_SYSCOLORCHANGE, 0, 0);
                    return TRUE;
                },
                0);
        RedrawWindow(m.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return false;
    case WM_DESTROY:
        if (event_loop_running() && application_window() == m.hwnd) PostQuitMessage(0);
        return false;
    default:
        return Container::on_message(m);
    }
}

// ---- Frame ---------------------------------------------------------------

Frame::Frame(Container& parent) : Container(&parent) {
    Impl::create(*this, Impl::own_class(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
}

Frame::Frame(Container& parent, TabStop) : Container(&parent) {
    Impl::create(*this, Impl::own_class(), WS_CLIPCHILDREN | WS_TABSTOP, 0);
}

FocusFrame::FocusFrame(Container& parent) : Frame(parent, TabStop{}) {}

void FocusFrame::set_name(const std::string& name) {
    if (hwnd()) SetWindowTextW(hwnd(), to_wide(name).c_str());
}

void Frame::set_narrow_column(int column, int least_px96) {
    narrow_column_ = column;
    narrow_least_ = least_px96;
    invalidate_layout();
}

void Frame::arrange(Size client) {
    if (narrow_column_ < 0 || gridded_.empty()) {
        Container::arrange(client);
        return;
    }
    auto rects = layout::grid_arrange(grid_items(dpi()), client.w, narrow_column_, scale(narrow_least_));
    std::vector<Placement> placement;
    for (std::size_t i = 0; i < rects.size(); ++i) placement.push_back({gridded_[i], rects[i]});
    apply(placement);
}

// ---- FlowFrame -----------------------------------------------------------

FlowFrame::FlowFrame(Container& parent) : Frame(parent) {}

namespace {

// The rows at a width, each child as tall as it is at the width it gets.
layout::FlowResult flow(const std::vector<Widget*>& children, std::vector<layout::StackItem> stack, int width) {
    std::vector<layout::FlowItem> items;
    std::vector<int> heights;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        const layout::StackItem& it = stack[i];
        items.push_back({it.natural, it.pad});
        const int w = std::min(it.natural.w, std::max(width - it.pad.left - it.pad.right, 0));
        heights.push_back(w == it.natural.w ? it.natural.h : children[i]->height_for_width(w));
    }
    return layout::flow_arrange(items, width, heights);
}

constexpr int kUnlimited = 1 << 24;

}  // namespace

Size FlowFrame::measure() { return flow(stacked_, stack_items(dpi()), width_ > 0 ? width_ : kUnlimited).size; }

int FlowFrame::height_for_width(int width) { return flow(stacked_, stack_items(dpi()), width).size.h; }

void FlowFrame::arrange(Size client) {
    const layout::FlowResult f = flow(stacked_, stack_items(dpi()), client.w);
    std::vector<Placement> placement;
    for (std::size_t i = 0; i < f.rects.size(); ++i) placement.push_back({stacked_[i], f.rects[i]});
    apply(placement);
}

void FlowFrame::placed(const Rect& r) {
    if (r.w > 0 && r.w != width_) {
        const Size before = natural_size();
        width_ = r.w;
        // The rows at the new width take another height: the parent lays out again.
        if (measure() != before) invalidate_layout();
    }
    Frame::placed(r);
}

bool FocusFrame::on_message(Message& m) {
    switch (m.id) {
    case WM_GETDLGCODE: {
        // Enter reaches the frame instead of the dialog navigation.
        const auto* msg = reinterpret_cast<const MSG*>(m.lp);
        m.result = msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN ? DLGC_WANTMESSAGE : 0;
        return true;
    }
    case WM_KEYDOWN:
        if (m.wp != VK_SPACE && m.wp != VK_RETURN) return false;
        fire(on_activate);
        m.result = 0;
        return true;
    case WM_CHAR:
        return m.wp == L' ' || m.wp == L'\r';
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(m.hwnd, nullptr, TRUE);
        return false;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m.hwnd, &ps);
        if (GetFocus() == m.hwnd) {
            RECT rc;
            GetClientRect(m.hwnd, &rc);
            InflateRect(&rc, -1, -1);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            SetBkColor(dc, color_or_system(bg_, COLOR_BTNFACE));
            DrawFocusRect(dc, &rc);
        }
        EndPaint(m.hwnd, &ps);
        m.result = 0;
        return true;
    }
    default:
        return Frame::on_message(m);
    }
}

void Frame::set_background(Color c) {
    bg_ = c;
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

bool Container::on_message(Message& m) {
    switch (m.id) {
    case WM_ERASEBKGND:
        fill_background(reinterpret_cast<HDC>(m.wp), m.hwnd, bg_);
        m.result = 1;
        return true;
    default:
        return false;
    }
}

// ---- Notebook ------------------------------------------------------------
// A container holding the tab strip (a tab control only as tall as its tabs)
// and the pages below it, so that Tab moves from the strip into the page, and
// the pane border is drawn here.

namespace {

constexpr int kProvisionalStripWidth = 4096;  // px

}  // namespace

namespace {
std::vector<Notebook*>& notebooks() {
    static std::vector<Notebook*> all;
    return all;
}
}  // namespace

bool notebook_step(HWND root, int step) {
    for (Notebook* n : notebooks()) {
        if (!n->hwnd() || GetAncestor(n->hwnd(), GA_ROOT) != root || !IsWindowVisible(n->hwnd())) continue;
        const int count = n->count();
        if (count < 2) return true;
        n->select(((n->selected() + step) % count + count) % count);
        return true;
    }
    return false;
}

Notebook::Notebook(Container& parent) : Container(&parent) {
    notebooks().push_back(this);
    HWND h = Impl::create(*this, Impl::own_class(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    // Made wide: tabs added before the first layout then fit, and the strip
    // makes no scroll arrows (a window more) for a width it never has.
    tabs_ = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0,
                            kProvisionalStripWidth, 0, h, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1000)),
                            module_instance(), nullptr);
    if (!tabs_) throw std::runtime_error("tab control");
    SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle(font_, dpi())), FALSE);
}

Notebook::~Notebook() { notebooks().erase(std::remove(notebooks().begin(), notebooks().end(), this), notebooks().end()); }

void Notebook::add(Frame& page, const std::string& caption) {
    if (page.parent() != this) throw std::logic_error("Notebook::add: page is not a child of the notebook");
    if (std::find(pages_.begin(), pages_.end(), &page) != pages_.end()) return;
    std::wstring text = to_wide(caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    int index = count();
    SendMessageW(tabs_, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    pages_.push_back(&page);
    static_cast<Widget&>(page).managed_ = Managed::special;
    if (selected() < 0) SendMessageW(tabs_, TCM_SETCURSEL, 0, 0);
    if (reported_ < 0) reported_ = selected();  // the first selection is no change
    sync_pages();
    invalidate_layout();
}

int Notebook::count() const { return tabs_ ? static_cast<int>(SendMessageW(tabs_, TCM_GETITEMCOUNT, 0, 0)) : 0; }

std::string Notebook::caption(int index) const {
    if (!tabs_ || index < 0 || index >= count()) return {};
    wchar_t buf[512] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = 511;
    SendMessageW(tabs_, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return to_utf8(item.pszText ? item.pszText : L"");
}

int Notebook::selected() const { return tabs_ ? static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0)) : -1; }

void Notebook::select(int index) {
    if (!tabs_ || index < 0 || index >= count()) return;
    if (index != selected()) SendMessageW(tabs_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    selection_changed();
}

// Every path that can change the selection ends here; each change is
// reported once.
void Notebook::selection_changed() {
    sync_pages();
    int now = selected();
    if (now == reported_) return;
    reported_ = now;
    fire(on_selection_changed, now);
}

void Notebook::sync_pages() {
    int sel = selected();
    if (visible_page_ >= 0 && visible_page_ < static_cast<int>(pages_.size()) && visible_page_ != sel) {
        Frame* old = pages_[static_cast<std::size_t>(visible_page_)];
        HWND focus = GetFocus();
        if (is_descendant_or_self(old->hwnd(), focus)) SetFocus(tabs_);
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Widget* p = pages_[i];
        if (!p->hwnd_) continue;
        bool show = static_cast<int>(i) == sel && p->placed_.w > 0 && p->placed_.h > 0;
        if (show != p->shown_) {
            ShowWindow(p->hwnd_, show ? SW_SHOWNA : SW_HIDE);
            p->shown_ = show;
        }
    }
    visible_page_ = sel;
}

int Notebook::header_height() const {
    if (!tabs_) return 0;
    RECT r{0, 0, scale(400), scale(300)};
    SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return std::max<int>(r.top, 0);
}

namespace {
constexpr int kPaneBorder = 2;  // 96-DPI px
}

Size Notebook::measure() {
    Size s;
    for (Frame* p : pages_) {
        Size n = p->natural_size();
        s.w = std::max(s.w, n.w);
        s.h = std::max(s.h, n.h);
    }
    int b = scale(kPaneBorder);
    return {s.w + 2 * b, s.h + header_height() + b};
}

void Notebook::arrange(Size client) {
    int head = header_height();
    if (tabs_) SetWindowPos(tabs_, nullptr, 0, 0, client.w, head, SWP_NOZORDER | SWP_NOACTIVATE);
    int b = scale(kPaneBorder);
    Rect page{b, head, std::max(client.w - 2 * b, 0), std::max(client.h - head - b, 0)};
    int sel = selected();
    std::vector<Placement> placement;
    for (std::size_t i = 0; i < pages_.size(); ++i)
        placement.push_back({pages_[i], page, static_cast<int>(i) == sel});
    Size old = drawn_;
    apply(placement);
    visible_page_ = sel;
    if (client != old) InvalidateRect(hwnd_, nullptr, TRUE);  // the pane border moved
    drawn_ = client;
}

void Notebook::child_gone(Widget* child) {
    auto it = std::find(pages_.begin(), pages_.end(), child);
    if (it != pages_.end()) {
        int index = static_cast<int>(it - pages_.begin());
        pages_.erase(it);
        if (tabs_) SendMessageW(tabs_, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
        if (visible_page_ == index) visible_page_ = -1;
        else if (visible_page_ > index) --visible_page_;
    }
    Container::child_gone(child);
}

void Notebook::dpi_changed() {
    if (tabs_) SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle(font_, dpi())), TRUE);
}

bool Notebook::on_message(Message& m) {
    switch (m.id) {
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(m.lp);
        if (hdr->hwndFrom != tabs_) return false;
        if (hdr->code == TCN_SELCHANGE) {
            selection_changed();
            m.result = 0;
            return true;
        }
        if (hdr->code == TCN_SELCHANGING) {
            m.result = FALSE;
            return true;
        }
        return false;
    }
    case WM_ERASEBKGND:
        m.result = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m.hwnd, &ps);
        RECT rc;
        GetClientRect(m.hwnd, &rc);
        FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        RECT pane{rc.left, rc.top + header_height() - scale(kPaneBorder) - 2, rc.right, rc.bottom};
        if (HTHEME theme = OpenThemeData(m.hwnd, L"TAB")) {
            DrawThemeBackground(theme, dc, TABP_PANE, 0, &pane, nullptr);
            CloseThemeData(theme);
        } else {
            DrawEdge(dc, &pane, EDGE_RAISED, BF_RECT | BF_SOFT);
        }
        EndPaint(m.hwnd, &ps);
        m.result = 0;
        return true;
    }
    default:
        return false;
    }
}

// ---- Canvas --------------------------------------------------------------

namespace {

// The first shown tab stop under a window, in the order Tab visits them.
HWND first_tab_stop(HWND parent) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c)) continue;
        if (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) return c;
        if (HWND inner = first_tab_stop(c)) return inner;
    }
    return nullptr;
}

}  // namespace

Canvas::Canvas(Container& parent) : Container(&parent) {
    Impl::create(*this, Impl::own_class(), WS_CLIPCHILDREN | WS_VSCROLL, WS_EX_CONTROLPARENT);
    update_scrollbar();
}

Canvas::~Canvas() = default;

void Canvas::set_fit_width(bool fit) {
    fit_width_ = fit;
    invalidate_layout();
}

void Canvas::set_content(Frame& content) {
    if (content.parent() != this) throw std::logic_error("Canvas::set_content: frame is not a child of the canvas");
    if (content_ && content_ != &content) {
        Widget* old = content_;
        old->managed_ = Managed::none;
        if (old->hwnd_) ShowWindow(old->hwnd_, SW_HIDE);
        old->shown_ = false;
    }
    content_ = &content;
    static_cast<Widget&>(content).managed_ = Managed::special;
    content_size_ = {};
    invalidate_layout();
}

Rect Canvas::content_bbox() const {
    if (!content_) return {};
    Rect r = content_->geometry();
    return {0, 0, r.w, r.h};
}

void Canvas::refresh_scroll_region() {
    region_ = content_bbox();
    set_top(top_);
    update_scrollbar();
}

void Canvas::scroll_units(int n) {
    set_top(top_ + static_cast<int>(n * 0.1 * client_.h));
}

void Canvas::scroll_pages(int n) {
    set_top(top_ + static_cast<int>(n * 0.9 * client_.h));
}

void Canvas::yview_moveto(double fraction) {
    if (!std::isfinite(fraction)) return;
    set_top(region_.y + static_cast<int>(std::lround(fraction * region_.h)));
}

std::pair<double, double> Canvas::yview() const {
    if (region_.h <= 0) return {0.0, 1.0};
    double first = static_cast<double>(top_ - region_.y) / region_.h;
    double last = static_cast<double>(top_ + client_.h - region_.y) / region_.h;
    return {std::clamp(first, 0.0, 1.0), std::clamp(last, 0.0, 1.0)};
}

void Canvas::scroll_into_view(const Widget& w) {
    if (!content_ || !content_->hwnd_ || !w.hwnd() || !is_descendant_or_self(content_->hwnd_, w.hwnd())) return;
    RECT r;
    GetWindowRect(w.hwnd(), &r);
    MapWindowPoints(nullptr, content_->hwnd_, reinterpret_cast<POINT*>(&r), 2);
    // Content coordinates are canvas coordinates: the content sits at (0, 0).
    // The first tab stop brings the top of the content, and what stands
    // above it (a notice, a warning), into view.
    if (first_tab_stop(content_->hwnd_) == w.hwnd()) set_top(region_.y);
    else if (r.top < top_) set_top(r.top);
    else if (r.bottom > top_ + client_.h) set_top(std::min<int>(r.top, r.bottom - client_.h));
}

void Canvas::set_top(int y) {
    // The view stays within the scroll region; a region shorter than the
    // view keeps its top at the top.
    int lo = region_.y;
    int hi = std::max(lo, region_.y + region_.h - client_.h);
    y = std::clamp(y, lo, hi);
    if (y == top_) return;
    top_ = y;
    if (content_ && content_->hwnd_) {
        SetWindowPos(content_->hwnd_, nullptr, 0, -top_, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        static_cast<Widget*>(content_)->placed_.y = -top_;
    }
    update_scrollbar();
}

void Canvas::update_scrollbar() {
    if (!hwnd_) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;  // always there, greyed when nothing scrolls
    si.nMin = region_.y;
    si.nMax = std::max(region_.y, region_.y + region_.h - 1);
    si.nPage = static_cast<UINT>(std::max(client_.h, 0));
    si.nPos = top_;
    SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
}

bool Canvas::on_message(Message& m) {
    if (m.id != WM_VSCROLL) return Container::on_message(m);
    switch (LOWORD(m.wp)) {
    case SB_LINEUP: scroll_units(-1); break;
    case SB_LINEDOWN: scroll_units(1); break;
    case SB_PAGEUP: scroll_pages(-1); break;
    case SB_PAGEDOWN: scroll_pages(1); break;
    case SB_TOP: yview_moveto(0.0); break;
    case SB_BOTTOM: yview_moveto(1.0); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(m.hwnd, SB_VERT, &si)) set_top(si.nTrackPos);
        break;
    }
    default: break;
    }
    m.result = 0;
    return true;
}

// Ten by seven centimetres, and the scrollbar.
Size Canvas::measure() { return {scale(378) + system_metric(SM_CXVSCROLL, dpi()), scale(265)}; }

void Canvas::arrange(Size) {
    // The slot less the scrollbar.
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    client_ = {rc.right - rc.left, rc.bottom - rc.top};
    if (content_) {
        Size n = content_->natural_size();
        if (fit_width_) n = {client_.w, content_->height_for_width(client_.w)};
        apply({{content_, {0, -top_, n.w, n.h}, true}});
        if (n != content_size_) {
            content_size_ = n;
            fire(on_content_resized, n);
        }
    }
    set_top(top_);
    update_scrollbar();
}

void Canvas::child_gone(Widget* child) {
    if (child == content_) content_ = nullptr;
    Container::child_gone(child);
}

}  // namespace platform
