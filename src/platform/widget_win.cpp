// The widget base and the container: geometry management (pack, grid), size
// hints and the placement of children in one DeferWindowPos batch.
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
    if (!is_descendant_or_self(h, focus)) return;
    HWND root = GetAncestor(h, GA_ROOT);
    HWND next = root ? GetNextDlgTabItem(root, focus, FALSE) : nullptr;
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
    if (parent_) parent_->children_.push_back(this);
}

Widget::~Widget() {
    if (parent_) {
        Container* p = parent_;
        p->child_gone(this);
        std::erase(p->children_, this);
        bool was_managed = managed_ != Managed::none;
        parent_ = nullptr;
        if (was_managed && p->hwnd_) p->invalidate_layout();
    }
    if (hwnd_) {
        unique_hwnd window = Impl::detach(this);
        release_focus_from(window.get());
    }
}

TopLevel* Widget::top_level() const noexcept {
    const Widget* w = this;
    while (w->parent_) w = w->parent_;
    return dynamic_cast<TopLevel*>(const_cast<Widget*>(w));
}

int Widget::dpi() const {
    if (TopLevel* t = top_level()) return t->dpi_;
    return system_dpi();
}

int Widget::scale(int px96) const { return layout::scale_px(px96, dpi()); }

void Widget::invalidate_layout() {
    Widget* w = this;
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
    if (std::any_of(gridded.begin(), gridded.end(), [this](Widget* w) { return w != this; }))
        throw std::logic_error("pack: parent already uses grid");
    std::erase(gridded, this);
    std::erase(stacked, this);
    auto pos = stacked.end();
    if (options.after) {
        auto it = std::find(stacked.begin(), stacked.end(), options.after);
        if (it != stacked.end()) pos = it + 1;
    } else if (options.before) {
        auto it = std::find(stacked.begin(), stacked.end(), options.before);
        if (it != stacked.end()) pos = it;
    }
    stacked.insert(pos, this);
    pack_ = options;
    pack_.after = pack_.before = nullptr;
    managed_ = Managed::pack;
    layout_dirty_ = true;
    parent_->invalidate_layout();
}

void Widget::grid(const GridOptions& options) {
    if (!parent_) throw std::logic_error("grid: no parent");
    auto& stacked = parent_->stacked_;
    auto& gridded = parent_->gridded_;
    if (std::any_of(stacked.begin(), stacked.end(), [this](Widget* w) { return w != this; }))
        throw std::logic_error("grid: parent already uses pack");
    std::erase(stacked, this);
    if (std::find(gridded.begin(), gridded.end(), this) == gridded.end()) gridded.push_back(this);
    grid_ = options;
    managed_ = Managed::grid;
    layout_dirty_ = true;
    parent_->invalidate_layout();
}

void Widget::forget() {
    if (!parent_ || (managed_ != Managed::pack && managed_ != Managed::grid)) return;
    std::erase(parent_->stacked_, this);
    std::erase(parent_->gridded_, this);
    managed_ = Managed::none;
    if (hwnd_ && shown_) {
        release_focus_from(hwnd_);
        ShowWindow(hwnd_, SW_HIDE);
    }
    shown_ = false;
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
    if (hwnd_ && subclassed_)
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle(font_, dpi())), TRUE);
}

// ---- Container -----------------------------------------------------------

Container::Container(Container* parent) : Widget(parent) {}

Container::~Container() {
    for (Widget* c : children_) c->parent_ = nullptr;
    children_.clear();
}

void Container::child_gone(Widget* child) {
    std::erase(stacked_, child);
    std::erase(gridded_, child);
}

void Container::take_over(Widget& child) { child.managed_ = Managed::special; }

void Container::let_go(Widget& child) {
    child.managed_ = Managed::none;
    set_shown(child, false);
}

void Container::set_shown(Widget& child, bool shown) {
    if (!child.hwnd_ || shown == child.shown_) return;
    ShowWindow(child.hwnd_, shown ? SW_SHOWNA : SW_HIDE);
    child.shown_ = shown;
}

void Container::moved(Widget& child, const Rect& r) { child.placed_ = r; }

// The children's natural sizes and options, as the layout takes them.
std::vector<layout::StackItem> Container::stack_items(int dpi) {
    std::vector<layout::StackItem> items;
    items.reserve(stacked_.size());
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
        auto rects = layout::grid_arrange(grid_items(dpi()));
        for (std::size_t i = 0; i < rects.size(); ++i) placement.push_back({gridded_[i], rects[i]});
    }
    apply(placement);
}

void Container::placed(const Rect& r) { arrange({r.w, r.h}); }

void Container::apply(const std::vector<Placement>& placement) {
    HDWP dwp = BeginDeferWindowPos(static_cast<int>(placement.size()));
    std::vector<bool> touched(placement.size(), false);
    for (std::size_t i = 0; i < placement.size(); ++i) {
        const auto& p = placement[i];
        Widget* w = p.widget;
        if (!w->hwnd_) continue;
        bool show = p.visible && p.rect.w > 0 && p.rect.h > 0;
        if (p.rect == w->placed_ && show == w->shown_) continue;
        touched[i] = true;
        if (!show && w->shown_) release_focus_from(w->hwnd_);
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
        const Rect r = w->window_rect(p.rect);
        if (dwp) dwp = DeferWindowPos(dwp, w->hwnd_, nullptr, r.x, r.y, r.w, r.h, flags);
        if (!dwp) SetWindowPos(w->hwnd_, nullptr, r.x, r.y, r.w, r.h, flags);
    }
    if (dwp) EndDeferWindowPos(dwp);
    for (std::size_t i = 0; i < placement.size(); ++i) {
        const auto& p = placement[i];
        Widget* w = p.widget;
        if (!w->hwnd_) continue;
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
        m.result = 1;
        return true;
    default:
        return false;
    }
}

}  // namespace platform
