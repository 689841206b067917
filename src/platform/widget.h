// The widget base: typed views over the Win32 windows the tool uses. Code above
// platform/ sees these classes, never HWND, WPARAM or SendMessageW.
//
// Ownership: a widget object owns its native window and destroys it with
// itself; destroying a container first is also fine (its children's objects
// are then left empty and harmless). Widgets are neither copyable nor movable:
// keep them as members or behind std::unique_ptr.
//
// Geometry is not the widget's: its parent's layout (platform/layouts.h)
// places it, and shows it while it is visible. Size hints are given in 96-DPI
// pixels and in characters of the widget's font (the width of "0" and the
// line height) and are scaled to the window's DPI. A change of size is laid
// out in one pass when the message or callback that made it has been handled
// (and at once by flush_layout(), for start-up and tests), so building
// hundreds of rows costs no relayout storm; a new size is laid out in its
// WM_SIZE.
//
// Notifications are std::function members, set where the widget is built.
// They run on the interface thread; an exception thrown from one is caught
// and logged at the window procedure: nothing unwinds through user32.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/layout.h"
#include "platform/layouts.h"
#include "platform/unique_any.h"

struct HWND__;

namespace platform {

// The native window handle (HWND), for tests that drive controls through
// their real messages.
using NativeWindow = HWND__*;
// Closes a window (DestroyWindow); see platform/handles.h.
struct destroy_window;

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    // From 0xRRGGBB, as in "#RRGGBB".
    static constexpr Color hex(std::uint32_t rgb) {
        return {static_cast<std::uint8_t>((rgb >> 16) & 0xff), static_cast<std::uint8_t>((rgb >> 8) & 0xff),
                static_cast<std::uint8_t>(rgb & 0xff)};
    }
    friend bool operator==(const Color&, const Color&) = default;
};

// The default GUI font family (the system's message font) at a point size;
// points == 0 keeps the system's own size.
struct FontSpec {
    int points = 0;
    bool bold = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

enum class Align { left, center, right };

class Container;
class TopLevel;
class Label;

class Widget {
public:
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    NativeWindow hwnd() const noexcept { return hwnd_; }
    Container* parent() const noexcept { return parent_; }
    // The widgets made with this one as their parent, in creation order.
    const std::vector<Widget*>& children() const noexcept { return children_; }

    // Hidden, it takes no room in its parent's layout and is off the screen
    // (the focus leaves it first); shown again, the layout places it.
    void set_visible(bool visible);
    bool visible() const noexcept { return visible_; }

    // Natural size hints. Characters are those of the widget's own font;
    // 0 clears a hint (the content decides). Pixels are 96-DPI pixels.
    void set_width_chars(int chars);
    void set_height_lines(int lines);
    void set_width_px(int px96);
    void set_height_px(int px96);

    // The size the widget asks for, in device pixels at its current DPI.
    Size natural_size();
    // Its height when it is given this width (device pixels): a label that
    // wraps grows taller; everything else keeps its natural height.
    virtual int height_for_width(int width);
    // Where the layout put it, relative to its parent's client area, in
    // device pixels (once the change that placed it has been handled).
    Rect geometry() const noexcept { return placed_; }

    // The window and all its ancestors are shown (IsWindowVisible).
    bool is_visible_on_screen() const;
    void set_focus();
    bool has_focus() const;
    // Puts the window right after a sibling made before it, in the order Tab
    // visits them (the z-order), which screen readers follow too.
    void set_tab_after(const Widget& sibling);

    // The DPI of the window it is in.
    virtual int dpi() const;
    int scale(int px96) const;

    // Focus events: the widget (or the edit part of a drop-down list) gained
    // or lost the keyboard focus.
    std::function<void()> on_focus_in;
    std::function<void()> on_focus_out;

    struct Message;
    struct Impl;

protected:
    explicit Widget(Container* parent);

    // Window messages of this widget's own window; return true when handled
    // and set m.result.
    virtual bool on_message(Message& m);
    // Notifications that the parent window received about this control
    // (WM_COMMAND, WM_NOTIFY, WM_HSCROLL, WM_VSCROLL, WM_CTLCOLOR*).
    virtual bool on_reflected(Message& m);
    // Content-based natural size, device pixels; hints are applied on top.
    virtual Size measure();
    // Called after the widget got rect r (already applied to the window).
    virtual void placed(const Rect& r);
    // The window's own rectangle for the slot r the layout gives it, applied
    // in the same move (a drop-down list's window also holds its list).
    virtual Rect window_rect(const Rect& r);
    // The DPI or font changed: resend fonts, drop cached metrics.
    virtual void dpi_changed();
    // A child is being destroyed.
    virtual void child_gone(Widget* child);

    // Applies rectangles to children (one DeferWindowPos batch), shows and
    // hides them, then lets each lay out its own children.
    void apply(const std::vector<Placement>& placement);
    // Shows or hides a child the container places by itself (a notebook's
    // page).
    static void set_shown(Widget& child, bool shown);

public:
    // Marks the natural size stale up to the top-level and schedules a layout.
    void invalidate_layout();

protected:
    // Binds the object to a standard control just created by subclassing it
    // (windows of our own class are bound at WM_NCCREATE).
    void attach(NativeWindow h);
    // The size hints as set (0 when not set).
    int width_chars() const noexcept { return width_chars_; }
    int height_lines() const noexcept { return height_lines_; }

    FontSpec font_;
    std::optional<Color> fg_;
    std::optional<Color> bg_;

private:
    NativeWindow hwnd_ = nullptr;
    // The window's ownership, given up when the window goes by itself.
    unique_any<NativeWindow, destroy_window> window_;
    Container* parent_ = nullptr;
    std::vector<Widget*> children_;
    Rect placed_;
    std::optional<Size> natural_cache_;
    int width_chars_ = 0;
    int height_lines_ = 0;
    int width_px_ = 0;
    int height_px_ = 0;
    bool visible_ = true;
    bool shown_ = false;        // WS_VISIBLE as the layout set it
    bool layout_dirty_ = true;  // something below changed since the last arrange
    bool subclassed_ = false;
protected:
    // Fire on_focus_in/out from WM_SETFOCUS/WM_KILLFOCUS of the window itself
    // (off for controls whose focus lives in a child window).
    bool window_focus_events_ = true;
};

// A widget that holds others and lays them out with the layout it owns.
class Container : public Widget {
public:
    ~Container() override;
    // The layout that places the children; it replaces any before it.
    template <typename L, typename... Args>
    L& set_layout(Args&&... args) {
        auto made = std::make_unique<L>(std::forward<Args>(args)...);
        L& l = *made;
        set_layout(std::move(made));
        return l;
    }
    void set_layout(std::unique_ptr<Layout> layout);
    Layout* layout() const noexcept { return layout_.get(); }
    int height_for_width(int width) override;

protected:
    explicit Container(Container* parent);
    // Erases with the background colour (Frame's, say), else the dialog
    // colour.
    bool on_message(Message& m) override;
    Size measure() override;
    void placed(const Rect& r) override;
    // Places the children in a client area of this size.
    virtual void arrange(Size client);
    void child_gone(Widget* child) override;

private:
    std::unique_ptr<Layout> layout_;
};

}  // namespace platform
