// Plain containers: Frame, the focusable FocusFrame and the FlowFrame that
// breaks its children into rows.
#include <windows.h>

#include <algorithm>

#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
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

}  // namespace platform
