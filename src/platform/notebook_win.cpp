// The tabbed notebook: a tab strip and the pages below it.
#include <windows.h>

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <stdexcept>

#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
// ---- Notebook ------------------------------------------------------------
// A container holding the tab strip (a tab control only as tall as its tabs)
// and the pages below it, so that Tab moves from the strip into the page, and
// the pane border is drawn here.

namespace {

// Lasts until arrange gives the strip the client width.
constexpr int kProvisionalStripWidth = 4096;  // px

}  // namespace

namespace {
// The notebooks alive now, in order of creation, for notebook_step to search. There is no lock, so
// notebooks must be created, stepped and destroyed on one thread.
std::vector<Notebook*>& notebooks() {
    static std::vector<Notebook*> all;
    return all;
}
}  // namespace

// Moves the selection in the first visible notebook under the given top-level window. Returns
// false only when there is none; a notebook with fewer than two tabs still counts as found, though
// nothing moves.
bool notebook_step(HWND root, int step) {
    for (Notebook* n : notebooks()) {
        if (!n->hwnd() || GetAncestor(n->hwnd(), GA_ROOT) != root || !IsWindowVisible(n->hwnd())) continue;
        const int count = n->count();
        if (count < 2) return true;
        // Adding count before the second remainder makes a negative step wrap: from tab 0 of 3,
        // step -1 gives (-1 + 3) % 3 = 2.
        n->select(((n->selected() + step) % count + count) % count);
        return true;
    }
    return false;
}

Notebook::Notebook(Container& parent) : Container(&parent) {
    notebooks().push_back(this);
    // WS_CLIPCHILDREN keeps the fill in WM_PAINT off the strip and the pages; WS_EX_CONTROLPARENT
    // lets Tab navigation reach the controls inside.
    HWND h = Impl::create(*this, Impl::own_class(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    // Made wide: tabs added before the first layout then fit, and the strip
    // makes no scroll arrows (a window more) for a width it never has.
    tabs_ = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0,
                            kProvisionalStripWidth, 0, h, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1000)),
                            module_instance(), nullptr);
    if (!tabs_) throw std::runtime_error("tab control");
    SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle(font_, dpi())), FALSE);
}

// Leaves the list, or notebook_step would follow a dangling pointer.
Notebook::~Notebook() { std::erase(notebooks(), this); }

// Tab i and pages_[i] belong together, so both are appended here and both removed in child_gone.
// The page must already be a child of this notebook; adding it again does nothing.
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
    if (selected() < 0) SendMessageW(tabs_, TCM_SETCURSEL, 0, 0);
    if (reported_ < 0) reported_ = selected();  // the first selection is no change
    sync_pages();
    invalidate_layout();
}

int Notebook::count() const { return tabs_ ? static_cast<int>(SendMessageW(tabs_, TCM_GETITEMCOUNT, 0, 0)) : 0; }

// An index out of range gives an empty string, and a caption beyond the buffer is cut.
std::string Notebook::caption(int index) const {
    if (!tabs_ || index < 0 || index >= count()) return {};
    wchar_t buf[512] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = 511;
    SendMessageW(tabs_, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    // Read through item.pszText rather than buf, because the control may point it at its own text
    // or set it to null.
    return to_utf8(item.pszText ? item.pszText : L"");
}

int Notebook::selected() const { return tabs_ ? static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0)) : -1; }

void Notebook::select(int index) {
    if (!tabs_ || index < 0 || index >= count()) return;
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the change is reported by the call below, the same
    // one a click reaches through WM_NOTIFY.
    if (index != selected()) SendMessageW(tabs_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    selection_changed();
}

// Every path that can change the selection ends here; each change is
// reported once.
void Notebook::selection_changed() {
    sync_pages();
    int now = selected();
    if (now == reported_) return;
    // Stored before the handler runs: if the handler selects another tab, the nested call compares
    // against the current value and reports that change once.
    reported_ = now;
    fire(on_selection_changed, now);
}

// Shows the selected page and hides the others, without moving any.
void Notebook::sync_pages() {
    int sel = selected();
    if (visible_page_ >= 0 && visible_page_ < static_cast<int>(pages_.size()) && visible_page_ != sel) {
        Frame* old = pages_[static_cast<std::size_t>(visible_page_)];
        HWND focus = GetFocus();
        // Focus moves to the strip before the old page is hidden, or the keyboard would stay with
        // an invisible control.
        if (is_descendant_or_self(old->hwnd(), focus)) SetFocus(tabs_);
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Widget* p = pages_[i];
        const Rect r = p->geometry();
        // A page without an area has not been laid out yet and stays hidden until arrange gives it
        // a place.
        set_shown(*p, static_cast<int>(i) == sel && r.w > 0 && r.h > 0);
    }
    visible_page_ = sel;
}

int Notebook::header_height() const {
    if (!tabs_) return 0;
    RECT r{0, 0, scale(400), scale(300)};
    // Asks the control where the display area of a window rectangle would begin. Only the top is
    // read, which is the height taken by the tabs.
    SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return std::max<int>(r.top, 0);
}

namespace {
constexpr int kPaneBorder = 2;  // 96-DPI px
}

// Takes the largest width and height over all pages, so switching tabs never needs a new size.
// With a largest page of 300 by 200, a header of 25 and a border of 2 the result is 304 by 227:
// the border is on both sides and below, while the header stands in for it on top.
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
    // A client area of 400 by 300 with a header of 25 and a border of 2 gives a page at 2, 25 of
    // 396 by 273. Hidden pages get the same rectangle, so sync_pages can later show them without a
    // new layout.
    Rect page{b, head, std::max(client.w - 2 * b, 0), std::max(client.h - head - b, 0)};
    int sel = selected();
    std::vector<Placement> placement;
    for (std::size_t i = 0; i < pages_.size(); ++i)
        placement.push_back({pages_[i], page, static_cast<int>(i) == sel});
    Size old = drawn_;
    apply(placement);
    visible_page_ = sel;
    if (client != old) InvalidateRect(hwnd(), nullptr, TRUE);  // the pane border moved
    drawn_ = client;
}

void Notebook::child_gone(Widget* child) {
    auto it = std::find(pages_.begin(), pages_.end(), child);
    if (it != pages_.end()) {
        int index = static_cast<int>(it - pages_.begin());
        pages_.erase(it);
        if (tabs_) SendMessageW(tabs_, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
        // Keeps visible_page_ on the same page after the indices shift: with page 3 visible,
        // removing page 1 makes it 2. If the visible page itself is gone, -1 keeps sync_pages from
        // taking its successor for the old page.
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
        // Notifications from other children are left alone.
        if (hdr->hwndFrom != tabs_) return false;
        if (hdr->code == TCN_SELCHANGE) {
            selection_changed();
            m.result = 0;
            return true;
        }
        if (hdr->code == TCN_SELCHANGING) {
            // FALSE lets the change go ahead; TRUE would block it.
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
        // The pane starts a little above the bottom of the header so that its top edge lies behind
        // the strip: with a header of 25 and a border of 2 it starts at 21.
        RECT pane{rc.left, rc.top + header_height() - scale(kPaneBorder) - 2, rc.right, rc.bottom};
        // The theme handle is null when visual styles are off, and a plain raised edge is drawn
        // instead.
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

}  // namespace platform
