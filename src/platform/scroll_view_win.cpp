// The vertically scrolled view: its layout places the children in an area as
// wide as the view, and the view moves them when it scrolls.
#include <windows.h>

#include <algorithm>

#include "platform/widget_impl.h"

namespace platform {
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

ScrollView::ScrollView(Container& parent) : Container(&parent) {
    Impl::create(*this, Impl::own_class(), WS_CLIPCHILDREN | WS_VSCROLL, WS_EX_CONTROLPARENT);
    update_scrollbar();
}

void ScrollView::scroll_units(int n) { scroll_to(top_ + static_cast<int>(n * 0.1 * view_h_)); }

void ScrollView::scroll_pages(int n) { scroll_to(top_ + static_cast<int>(n * 0.9 * view_h_)); }

void ScrollView::set_bands(std::vector<Band> bands) {
    if (bands == bands_) return;
    bands_ = std::move(bands);
    if (hwnd()) InvalidateRect(hwnd(), nullptr, TRUE);
}

void ScrollView::scroll_into_view(const Widget& w) {
    if (!hwnd() || !w.hwnd() || !IsChild(hwnd(), w.hwnd())) return;
    // Where the layout puts it, or the child of the view it is in: a window
    // out of view may still be where it was before the last scroll.
    const Widget* child = &w;
    while (child && child->parent() != this) child = child->parent();
    const auto it =
        std::find_if(content_.begin(), content_.end(), [&](const Placement& p) { return p.widget == child; });
    if (it == content_.end()) return;
    int y = it->rect.y, bottom = it->rect.bottom();
    if (child != &w) {
        RECT outer, inner;
        GetWindowRect(child->hwnd(), &outer);
        GetWindowRect(w.hwnd(), &inner);
        y += inner.top - outer.top;
        bottom = y + (inner.bottom - inner.top);
    }
    // The first tab stop brings the top of the content, and what stands
    // above it (a notice, a warning), into view.
    if (first_tab_stop(hwnd()) == w.hwnd()) scroll_to(0);
    else if (y < top_) scroll_to(y);
    else if (bottom > top_ + view_h_) scroll_to(std::min(y, bottom - view_h_));
}

void ScrollView::scroll_to(int y) {
    // A content shorter than the view keeps its top at the top.
    y = std::clamp(y, 0, std::max(0, content_h_ - view_h_));
    if (y == top_) return;
    top_ = y;
    place(false);
    InvalidateRect(hwnd(), nullptr, TRUE);
    update_scrollbar();
}

void ScrollView::place(bool all) {
    // A scroll moves only what is in view before or after it: moving every
    // row of a long list costs more than the scroll. What stays out of view
    // is placed when it comes into view.
    const auto in_view = [&](const Rect& r) { return r.w > 0 && r.h > 0 && r.bottom() > 0 && r.y < view_h_; };
    std::vector<Placement> moved;
    moved.reserve(content_.size());
    for (Placement p : content_) {
        if (p.rect.w > 0 && p.rect.h > 0) p.rect.y -= top_;
        if (all || in_view(p.rect) || in_view(p.widget->geometry())) moved.push_back(p);
    }
    apply(moved);
}

void ScrollView::update_scrollbar() {
    if (!hwnd()) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;  // always there, greyed when nothing scrolls
    si.nMin = 0;
    si.nMax = std::max(0, content_h_ - 1);
    si.nPage = static_cast<UINT>(std::max(view_h_, 0));
    si.nPos = top_;
    SetScrollInfo(hwnd(), SB_VERT, &si, TRUE);
}

bool ScrollView::on_message(Message& m) {
    if (m.id == WM_ERASEBKGND) {
        Container::on_message(m);
        const HDC dc = reinterpret_cast<HDC>(m.wp);
        for (const Band& b : bands_) {
            const RECT r{b.rect.x, b.rect.y - top_, b.rect.right(), b.rect.bottom() - top_};
            FillRect(dc, &r, brush_or_system(b.color, COLOR_BTNFACE));
        }
        return true;
    }
    if (m.id != WM_VSCROLL) return Container::on_message(m);
    switch (LOWORD(m.wp)) {
    case SB_LINEUP: scroll_units(-1); break;
    case SB_LINEDOWN: scroll_units(1); break;
    case SB_PAGEUP: scroll_pages(-1); break;
    case SB_PAGEDOWN: scroll_pages(1); break;
    case SB_TOP: scroll_to(0); break;
    case SB_BOTTOM: scroll_to(content_h_); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(m.hwnd, SB_VERT, &si)) scroll_to(si.nTrackPos);
        break;
    }
    default: break;
    }
    m.result = 0;
    return true;
}

// Ten by seven centimetres, and the scrollbar: what it holds scrolls.
Size ScrollView::measure() { return {scale(378) + system_metric(SM_CXVSCROLL, dpi()), scale(265)}; }

void ScrollView::arrange(Size) {
    // The client area is the view less the scrollbar.
    RECT rc{};
    GetClientRect(hwnd(), &rc);
    const int width = rc.right - rc.left;
    view_h_ = rc.bottom - rc.top;
    content_.clear();
    content_h_ = 0;
    if (Layout* l = layout()) {
        content_h_ = l->height_for_width(width, dpi());
        content_ = l->arrange({width, content_h_}, dpi());
    }
    top_ = std::clamp(top_, 0, std::max(0, content_h_ - view_h_));
    place(true);
    update_scrollbar();
}

}  // namespace platform
