// The widget base and the container: size hints, visibility and the
// placement of children, as the container's layout gives it, in one
// DeferWindowPos batch.
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/handles.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

// Before a window goes off screen, move the focus out of it, so the keyboard
// never stays on something hidden.
void release_focus_from(HWND h) {
    HWND focus = GetFocus();
    // A null focus, as when another thread has it, counts as outside h, so the focus is then left
    // alone.
    if (!is_descendant_or_self(h, focus)) return;
    HWND root = GetAncestor(h, GA_ROOT);
    HWND next = root ? GetNextDlgTabItem(root, focus, FALSE) : nullptr;
    // The next tab stop can still lie inside h, as when h holds the last ones in the root; the
    // root window then takes the focus instead.
    SetFocus(next && !is_descendant_or_self(h, next) ? next : root);
}


void fill_background(HDC dc, HWND h, const std::optional<Color>& bg) {
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, brush_or_system(bg, COLOR_BTNFACE));
}

}  // namespace

// ---- Widget --------------------------------------------------------------

Widget::Widget(Container* parent) : parent_(parent) {
    if (parent_) static_cast<Widget*>(parent_)->children_.push_back(this);
}

Widget::~Widget() {
    // Children that outlive it are left empty and harmless: their windows
    // go with this one.
    for (Widget* c : children_) c->parent_ = nullptr;
    // The parent's layout drops its pointer first, then the child list does, and only then is a
    // new layout asked for, so no later pass can meet this widget. A parent whose window is gone
    // needs none.
    if (parent_) {
        Widget* p = parent_;
        p->child_gone(this);
        std::erase(p->children_, this);
        parent_ = nullptr;
        if (p->hwnd_) p->invalidate_layout();
    }
    if (hwnd_) {
        // Unbinding comes first: the messages sent while the focus moves and the window is
        // destroyed, at the end of this block, no longer reach a half-destroyed object.
        unique_hwnd window = Impl::detach(this);
        release_focus_from(window.get());
    }
}

int Widget::dpi() const { return parent_ ? parent_->dpi() : system_dpi(); }

int Widget::scale(int px96) const { return layout::scale_px(px96, dpi()); }

void Widget::invalidate_layout() {
    Widget* w = this;
    // Walks up from this widget, since each ancestor's natural size may rest on the one below. A
    // widget whose chain does not end in a top-level with a window schedules nothing.
    for (;;) {
        w->natural_cache_.reset();
        w->layout_dirty_ = true;
        if (!w->parent_) {
            auto* top = dynamic_cast<TopLevel*>(w);
            if (top && top->hwnd_) layout_scheduled(top);
            return;
        }
        if (!w->visible_) return;  // off screen: nothing above depends on it
        w = w->parent_;
    }
}

void Widget::set_visible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    // Hiding happens at once, while showing is left to the next layout, which knows the place.
    // Clearing placed_ makes apply() see that place as a change even if the slot is the same as
    // before.
    if (!visible && hwnd_ && shown_) {
        release_focus_from(hwnd_);
        ShowWindow(hwnd_, SW_HIDE);
        shown_ = false;
        placed_ = {};
    }
    if (parent_) parent_->invalidate_layout();
}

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
    if (!natural_cache_) {
        Size s = measure();
        // The pixel hints replace the measured size one axis at a time, so a fixed width keeps the
        // measured height. The result is cached until invalidate_layout() or a DPI change resets
        // it.
        if (width_px_) s.w = scale(width_px_);
        if (height_px_) s.h = scale(height_px_);
        natural_cache_ = s;
    }
    return *natural_cache_;
}

bool Widget::is_visible_on_screen() const {
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return false;
    HWND root = GetAncestor(hwnd_, GA_ROOT);
    return !(root && IsIconic(root));
}

void Widget::set_focus() {
    if (hwnd_) SetFocus(hwnd_);
}

void Widget::set_tab_after(const Widget& sibling) {
    if (hwnd_ && sibling.hwnd_ && &sibling != this)
        SetWindowPos(hwnd_, sibling.hwnd_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool Widget::has_focus() const { return hwnd_ && is_descendant_or_self(hwnd_, GetFocus()); }

bool Widget::on_message(Message&) { return false; }
bool Widget::on_reflected(Message&) { return false; }
Size Widget::measure() { return {}; }
void Widget::placed(const Rect&) {}
Rect Widget::window_rect(const Rect& r) { return r; }

void Widget::dpi_changed() {
    if (hwnd_ && subclassed_)
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle(font_, dpi())), TRUE);
}

// ---- Container -----------------------------------------------------------

Container::Container(Container* parent) : Widget(parent) {}

Container::~Container() = default;

void Container::child_gone(Widget* child) {
    if (layout_) layout_->remove(*child);
}

void Container::set_layout(std::unique_ptr<Layout> layout) {
    layout_ = std::move(layout);
    invalidate_layout();
}

void Widget::child_gone(Widget*) {}

void Widget::set_shown(Widget& child, bool shown) {
    // Acting only on a real change keeps shown_ in step with the window and spares needless
    // ShowWindow calls; SW_SHOWNA shows the child without activating it.
    if (!child.hwnd_ || shown == child.shown_) return;
    ShowWindow(child.hwnd_, shown ? SW_SHOWNA : SW_HIDE);
    child.shown_ = shown;
}

Size Container::measure() { return layout_ ? layout_->natural(dpi()) : Size{}; }

int Container::height_for_width(int width) {
    return layout_ ? layout_->height_for_width(width, dpi()) : natural_size().h;
}

void Container::arrange(Size client) {
    if (!layout_) return;
    apply(layout_->arrange(client, dpi()));
}

void Container::placed(const Rect& r) {
    // Taken before arrange(), because arranging at the new width can change what the layout
    // answers. The comparison below stops the repetition: once the size holds steady, no further
    // layout is asked for.
    const Size before = layout_ ? layout_->natural(dpi()) : Size{};
    arrange({r.w, r.h});
    // A flow at a new width takes another height: the parent lays out again.
    if (layout_ && layout_->natural(dpi()) != before) invalidate_layout();
}

void Widget::apply(const std::vector<Placement>& placement) {
    HDWP dwp = BeginDeferWindowPos(static_cast<int>(placement.size()));
    std::vector<bool> touched(placement.size(), false);
    for (std::size_t i = 0; i < placement.size(); ++i) {
        const auto& p = placement[i];
        Widget* w = p.widget;
        if (!w->hwnd_) continue;
        bool show = p.visible && p.rect.w > 0 && p.rect.h > 0;
        // The slot is compared, not the result of window_rect(), because placed_ stores the slot.
        // A child with the same slot and the same visibility is not moved at all.
        if (p.rect == w->placed_ && show == w->shown_) continue;
        touched[i] = true;
        if (!show && w->shown_) release_focus_from(w->hwnd_);
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
        const Rect r = w->window_rect(p.rect);
        // A failed call returns null, and from then on this window and the ones after it are moved
        // one by one.
        if (dwp) dwp = DeferWindowPos(dwp, w->hwnd_, nullptr, r.x, r.y, r.w, r.h, flags);
        if (!dwp) SetWindowPos(w->hwnd_, nullptr, r.x, r.y, r.w, r.h, flags);
    }
    if (dwp) EndDeferWindowPos(dwp);
    // A second loop, after the batch has ended, so that the windows have their new sizes before
    // placed() lays out what is inside them.
    for (std::size_t i = 0; i < placement.size(); ++i) {
        const auto& p = placement[i];
        Widget* w = p.widget;
        if (!w->hwnd_) continue;
        // A child that did not move is still visited when something below it changed; this is how
        // a change deep in the tree gets laid out while its ancestors keep their places.
        if (!touched[i] && !w->layout_dirty_) continue;
        w->placed_ = p.rect;
        w->shown_ = p.visible && p.rect.w > 0 && p.rect.h > 0;
        // Cleared first: a widget that finds in placed() that it needs
        // another size stays marked for the next pass.
        w->layout_dirty_ = false;
        w->placed(p.rect);
    }
}

bool Container::on_message(Message& m) {
    switch (m.id) {
    case WM_ERASEBKGND:
        fill_background(reinterpret_cast<HDC>(m.wp), m.hwnd, bg_);
        // A nonzero result tells the system that the background is already erased.
        m.result = 1;
        return true;
    default:
        return false;
    }
}

}  // namespace platform
