// The scrolled area that holds one frame, with its own vertical scrollbar.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/widget_impl.h"

namespace platform {
// ---- Canvas --------------------------------------------------------------

namespace {

// The first shown tab stop under a window, in the order Tab visits them.
HWND first_tab_stop(HWND parent) {
    // Children come in z-order, which is also the Tab order. The search goes depth first, testing
    // a window before its descendants, and skips a hidden window with all it contains.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c)) continue;
        if (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) return c;
        if (HWND inner = first_tab_stop(c)) return inner;
    }
    return nullptr;
}

}  // namespace

// WS_EX_CONTROLPARENT lets Tab move into the content, and WS_CLIPCHILDREN keeps the canvas from
// painting over it. The region is still empty, so the scrollbar starts out greyed.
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
    // The content is positioned in the canvas's client coordinates, so only a direct child will
    // do.
    if (content.parent() != this) throw std::logic_error("Canvas::set_content: frame is not a child of the canvas");
    if (content_ && content_ != &content) set_shown(*content_, false);
    content_ = &content;
    // Forgetting the last size makes the next arrange() report the new frame's size through
    // on_content_resized, even if it equals the old frame's, unless it is zero.
    content_size_ = {};
    invalidate_layout();
}

Rect Canvas::content_bbox() const {
    if (!content_) return {};
    Rect r = content_->geometry();
    return {0, 0, r.w, r.h};
}

// The position is clamped to the new region first. set_top() returns early when the position stays
// the same, so the scrollbar's range needs its own update.
void Canvas::refresh_scroll_region() {
    region_ = content_bbox();
    set_top(top_);
    update_scrollbar();
}

// One unit is a tenth of the view: 30 pixels in a view of 300. A page is nine tenths, 270, which
// leaves 30 pixels of the previous page in sight.
void Canvas::scroll_units(int n) {
    set_top(top_ + static_cast<int>(n * 0.1 * client_.h));
}

void Canvas::scroll_pages(int n) {
    set_top(top_ + static_cast<int>(n * 0.9 * client_.h));
}

// The fraction names the view's top edge, so 1.0 asks for a point past the last position and
// relies on the clamp in set_top(). NaN and infinities are dropped, since they have no meaningful
// rounding to a pixel.
void Canvas::yview_moveto(double fraction) {
    if (!std::isfinite(fraction)) return;
    set_top(region_.y + static_cast<int>(std::lround(fraction * region_.h)));
}

// The shown part as fractions of the region: top 200, view 300 and region 1000 give 0.2 and 0.5.
// An empty region counts as wholly shown and avoids a division by zero.
std::pair<double, double> Canvas::yview() const {
    if (region_.h <= 0) return {0.0, 1.0};
    double first = static_cast<double>(top_ - region_.y) / region_.h;
    double last = static_cast<double>(top_ + client_.h - region_.y) / region_.h;
    return {std::clamp(first, 0.0, 1.0), std::clamp(last, 0.0, 1.0)};
}

void Canvas::scroll_into_view(const Widget& w) {
    if (!content_ || !content_->hwnd() || !w.hwnd() || !is_descendant_or_self(content_->hwnd(), w.hwnd())) return;
    RECT r;
    GetWindowRect(w.hwnd(), &r);
    MapWindowPoints(nullptr, content_->hwnd(), reinterpret_cast<POINT*>(&r), 2);
    // Content coordinates are canvas coordinates: the content sits at (0, 0).
    // The first tab stop brings the top of the content, and what stands
    // above it (a notice, a warning), into view.
    if (first_tab_stop(content_->hwnd()) == w.hwnd()) set_top(region_.y);
    else if (r.top < top_) set_top(r.top);
    else if (r.bottom > top_ + client_.h) set_top(std::min<int>(r.top, r.bottom - client_.h));
}

void Canvas::set_top(int y) {
    // The view stays within the scroll region; a region shorter than the
    // view keeps its top at the top.
    int lo = region_.y;
    // A region of 1000 with a view of 300 allows 0 to 700. A region of 200 would give -100, so the
    // maximum keeps the upper bound from falling below the lower one, as std::clamp requires.
    int hi = std::max(lo, region_.y + region_.h - client_.h);
    y = std::clamp(y, lo, hi);
    if (y == top_) return;
    top_ = y;
    if (content_ && content_->hwnd()) {
        SetWindowPos(content_->hwnd(), nullptr, 0, -top_, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Rect r = content_->geometry();
        r.y = -top_;
        // This move does not go through apply(), so moved() is given the new rectangle, with the
        // size unchanged.
        moved(*content_, r);
    }
    update_scrollbar();
}

void Canvas::update_scrollbar() {
    if (!hwnd()) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;  // always there, greyed when nothing scrolls
    si.nMin = region_.y;
    // nMax is inclusive. A region of 1000 gives 999, and with a page of 300 Windows lets the thumb
    // reach 999 - 300 + 1 = 700, the same limit as in set_top().
    si.nMax = std::max(region_.y, region_.y + region_.h - 1);
    si.nPage = static_cast<UINT>(std::max(client_.h, 0));
    si.nPos = top_;
    SetScrollInfo(hwnd(), SB_VERT, &si, TRUE);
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
        // The position inside WM_VSCROLL has only 16 bits; nTrackPos has the full 32, so tall
        // content can be dragged to its end.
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
    GetClientRect(hwnd(), &rc);
    client_ = {rc.right - rc.left, rc.bottom - rc.top};
    if (content_) {
        Size n = content_->natural_size();
        if (fit_width_) n = {client_.w, content_->height_for_width(client_.w)};
        // Placed at the current scroll position, so a new layout does not jump to the top. The
        // region is read from the content's geometry and so must come after this.
        apply({{content_, {0, -top_, n.w, n.h}, true}});
        region_ = content_bbox();
        if (n != content_size_) {
            content_size_ = n;
            fire(on_content_resized, n);
        }
    } else {
        region_ = {};
    }
    // A shorter region or a taller view can leave the old position out of range; this pulls it
    // back and moves the content again.
    set_top(top_);
    update_scrollbar();
}

void Canvas::child_gone(Widget* child) {
    // content_ does not own the frame, so it is cleared when that child goes.
    if (child == content_) content_ = nullptr;
    Container::child_gone(child);
}

}  // namespace platform
