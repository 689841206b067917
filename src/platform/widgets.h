// Typed wrappers over the Win32 windows and controls the tool uses. Code above
// platform/ sees these classes, never HWND, WPARAM or SendMessageW.
//
// Ownership: a widget object owns its native window and destroys it with
// itself; destroying a container first is also fine (its children's objects
// are then left empty and harmless). Widgets are neither copyable nor movable:
// keep them as members or behind std::unique_ptr.
//
// Geometry: a widget is shown only while it is managed by its parent's layout
// (pack or grid, like Tk). Sizes and pads are given in 96-DPI pixels and in
// characters of the widget's font (the width of "0" and the line height) and
// are scaled to the window's DPI. Changes are collected and applied in one
// pass when the message or callback that made them has been handled (and at
// once by flush_layout(), for start-up and tests), so building hundreds of
// rows costs no relayout storm; a new size is laid out in its WM_SIZE.
//
// Notifications are std::function members, set where the widget is built.
// They run on the interface thread; exceptions thrown from them are swallowed
// at the window procedure, nothing unwinds through user32.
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

// Stacked placement of one widget in its parent (Tk's pack). Pads in 96-DPI px.
struct PackOptions {
    Side side = Side::top;
    Fill fill = Fill::none;
    bool expand = false;
    Anchor anchor = Anchor::center;
    Pad pad;
    // Insert directly after / before this sibling in the stacking order
    // (it must be packed in the same parent); otherwise the item goes last.
    const class Widget* after = nullptr;
    const class Widget* before = nullptr;
};

// Grid placement of one widget in its parent. Pads in 96-DPI px.
struct GridOptions {
    int row = 0;
    int column = 0;
    int rowspan = 1;
    int columnspan = 1;
    std::uint8_t sticky = sticky_none;  // none: centred in the cell
    Pad pad;
};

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

    // Geometry management. A container uses either pack or grid for all its
    // children; mixing throws std::logic_error.
    void pack(const PackOptions& options = {});
    void grid(const GridOptions& options);
    // Takes the widget out of its parent's layout (and off the screen); it
    // keeps its state and can be packed or gridded again.
    void forget();
    bool is_managed() const noexcept;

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

    int dpi() const;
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

    // Marks the natural size stale up to the top-level and schedules a layout.
    void invalidate_layout();
    // Binds the object to a standard control just created by subclassing it
    // (windows of our own class are bound at WM_NCCREATE).
    void attach(NativeWindow h);
    // The size hints as set (0 when not set).
    int width_chars() const noexcept { return width_chars_; }
    int height_lines() const noexcept { return height_lines_; }
    // The top-level window that holds this widget, or nullptr.
    TopLevel* top_level() const noexcept;

    FontSpec font_;
    std::optional<Color> fg_;
    std::optional<Color> bg_;

private:
    friend class Container;
    friend class TopLevel;
    friend class Notebook;
    friend class Canvas;
    friend struct Impl;
    NativeWindow hwnd_ = nullptr;
    // The window's ownership, given up when the window goes by itself.
    unique_any<NativeWindow, destroy_window> window_;
    Container* parent_ = nullptr;
    Rect placed_;
    std::optional<Size> natural_cache_;
    int width_chars_ = 0;
    int height_lines_ = 0;
    int width_px_ = 0;
    int height_px_ = 0;
    enum class Managed { none, pack, grid, special } managed_ = Managed::none;
    PackOptions pack_;
    GridOptions grid_;
    bool shown_ = false;        // WS_VISIBLE as the layout set it
    bool layout_dirty_ = true;  // something below changed since the last arrange
    bool subclassed_ = false;
protected:
    // Fire on_focus_in/out from WM_SETFOCUS/WM_KILLFOCUS of the window itself
    // (off for controls whose focus lives in a child window).
    bool window_focus_events_ = true;
};

// A widget that holds others and lays them out.
class Container : public Widget {
public:
    ~Container() override;
    // The child widgets in creation order.
    const std::vector<Widget*>& children() const noexcept { return children_; }

protected:
    explicit Container(Container* parent);
    // Erases with the background colour (Frame's, say), else the dialog
    // colour.
    bool on_message(Message& m) override;
    Size measure() override;
    void placed(const Rect& r) override;
    // Places the managed children in a client area of this size.
    virtual void arrange(Size client);
    // A child is being destroyed.
    virtual void child_gone(Widget* child);
    struct Placement {
        Widget* widget;
        Rect rect;
        bool visible = true;
    };
    // Applies rectangles to children (one DeferWindowPos batch), shows and
    // hides them, then lets each arrange its own children.
    void apply(const std::vector<Placement>& placement);
    std::vector<layout::StackItem> stack_items(int dpi);
    std::vector<layout::GridItem> grid_items(int dpi);
    // The children in their stacking order (pack) and in grid order.
    std::vector<Widget*> stacked_;
    std::vector<Widget*> gridded_;

private:
    friend class Widget;
    friend struct Widget::Impl;
    std::vector<Widget*> children_;
};

// The main window: a top-level window with a stacked layout.
class TopLevel : public Container {
public:
    // Client area of width by height 96-DPI pixels, at a position chosen by
    // the system; created hidden. The first TopLevel becomes the application
    // window: message boxes are owned by it and run_event_loop() serves it.
    // The user cannot make its client area smaller than what the widgets in
    // it ask for.
    TopLevel(const std::string& title, int width_px96, int height_px96);
    ~TopLevel() override;

    std::string title() const;
    // Loads an .ico file as the window icon; false (and the default icon
    // kept) when the file is missing or not a usable icon.
    bool set_icon_file(const std::string& path);
    // Shows it; the first time within the work area of its monitor (as
    // large as that allows when the size asked for does not fit).
    void show();
    // As the window's own close button.
    void close();
    // Asked before the window closes (close button, Alt+F4, close()); false
    // keeps it open. Empty: it always closes.
    std::function<bool()> on_close_request;
    // The client area got a new size (device pixels), just before the layout
    // places the widgets in it; a change of a size hint here is laid out in
    // the same flush.
    std::function<void(Size)> on_client_resized;

protected:
    bool on_message(Message& m) override;

private:
    friend class Widget;
    friend struct Widget::Impl;
    struct Icons;
    Size client_seen_;
    std::unique_ptr<Icons> icons_;
    int dpi_ = 96;
    NativeWindow saved_focus_ = nullptr;
};

// A plain container with a settable background.
class Frame : public Container {
public:
    explicit Frame(Container& parent);
    // A frame inside another frame (frames are not copyable, so this is never
    // a copy).
    explicit Frame(Frame& parent) : Frame(static_cast<Container&>(parent)) {}
    void set_background(Color c);
    // A grid frame given less width than its grid asks for: this column gives
    // up the difference, down to least_px96, and its items are narrowed with it.
    void set_narrow_column(int column, int least_px96);

protected:
    void arrange(Size client) override;

    struct TabStop {};
    // A frame that is itself a tab stop, not a parent that Tab walks into.
    Frame(Container& parent, TabStop);

private:
    int narrow_column_ = -1;
    int narrow_least_ = 0;
};

// A frame that takes the keyboard focus itself (a section's header bar):
// Space and Enter run on_activate, and it shows the focus rectangle while it
// has the focus.
class FocusFrame : public Frame {
public:
    explicit FocusFrame(Container& parent);
    // Its window text: what a screen reader says for it.
    void set_name(const std::string& name);
    std::function<void()> on_activate;

protected:
    bool on_message(Message& m) override;
};

// A frame whose children (placed with pack(); only their pads count) stand
// left to right in rows: a child that does not fit in the width the frame is
// given starts a new row. The frame asks for the height its rows take at the
// width it last had.
class FlowFrame : public Frame {
public:
    explicit FlowFrame(Container& parent);
    int height_for_width(int width) override;

protected:
    Size measure() override;
    void arrange(Size client) override;
    void placed(const Rect& r) override;

private:
    int width_ = 0;  // device px; 0 before the first placement
};

// A tabbed notebook; its pages are Frames created with the notebook as their
// parent and then added. Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp
// anywhere in its window select the next or the previous tab.
class Notebook : public Container {
public:
    explicit Notebook(Container& parent);
    ~Notebook() override;
    void add(Frame& page, const std::string& caption);
    // The tab strip (a SysTabControl32, child of hwnd()), for tests that
    // send it TCM_* messages; its notifications go to hwnd().
    int count() const;
    std::string caption(int index) const;
    // -1 when there are no tabs.
    int selected() const;
    // Selects from code; like a change by the user it runs on_selection_changed.
    void select(int index);
    // Every change of the selected tab, by mouse, keyboard or select(); the
    // argument is the new index.
    std::function<void(int)> on_selection_changed;
    NativeWindow tabs_hwnd() const noexcept { return tabs_; }

protected:
    bool on_message(Message& m) override;
    Size measure() override;
    void arrange(Size client) override;
    void child_gone(Widget* child) override;
    void dpi_changed() override;

private:
    friend struct Widget::Impl;
    void sync_pages();
    void selection_changed();
    int header_height() const;
    NativeWindow tabs_ = nullptr;
    std::vector<Frame*> pages_;
    int visible_page_ = -1;
    int reported_ = -1;  // the selection last handed to on_selection_changed
    Size drawn_;         // client size the pane border was drawn for
};

// Static text: a STATIC control, so that the field created right after it
// is named by it for screen readers.
class Label : public Widget {
public:
    explicit Label(Container& parent, const std::string& text = {});
    std::string text() const;
    void set_text(const std::string& text);
    void set_align(Align a);
    void set_text_color(Color c);
    void set_background(Color c);
    void set_font(FontSpec f);
    FontSpec font() const noexcept { return font_; }
    void set_hand_cursor(bool on);
    // Long text breaks into lines at blanks when the label is narrower than
    // its text (in a FlowFrame, which gives it the height it then needs).
    void set_wraps(bool wraps);
    // A warning: under a high-contrast theme, where its colour is gone, its
    // text starts with "⚠ ".
    void set_notice(bool notice);
    int height_for_width(int width) override;
    // The left mouse button was pressed on the label.
    std::function<void()> on_click;

protected:
    bool on_message(Message& m) override;
    bool on_reflected(Message& m) override;
    Size measure() override;
    Rect window_rect(const Rect& r) override;

private:
    void restyle();
    void show_text();
    std::string text_;
    Align align_ = Align::left;
    bool hand_ = false;
    bool wraps_ = false;
    bool notice_ = false;
};

// A link that takes the keyboard focus (a SysLink control): a click, Enter or
// Space on it runs on_click.
class Link : public Widget {
public:
    Link(Container& parent, const std::string& text);
    ~Link() override;
    std::string text() const;
    void set_text_color(Color c);
    void set_font(FontSpec f);
    FontSpec font() const noexcept { return font_; }
    std::function<void()> on_click;

protected:
    bool on_message(Message& m) override;
    bool on_reflected(Message& m) override;
    Size measure() override;

private:
    std::wstring text_;
};

// A one-line text entry bound to an observable text: on_change runs after
// every change of the text, whether typed, pasted, deleted or set by code.
class Entry : public Widget {
public:
    explicit Entry(Container& parent);
    std::string text() const;
    // Replaces the text; runs on_change (as a typed change would).
    void set_text(const std::string& text);
    void set_masked(bool masked);
    void set_text_color(Color c);
    // The text is a hint, not a value: drawn in the system's grey-text colour
    // (under a high-contrast theme as well).
    void set_hint_look(bool hint);
    Color text_color() const;
    std::function<void()> on_change;

protected:
    bool on_reflected(Message& m) override;
    Size measure() override;
    void dpi_changed() override;

private:
    int setting_ = 0;
    bool hint_ = false;
};

// An editable drop-down list: the user picks an item or types any text.
class Combobox : public Widget {
public:
    explicit Combobox(Container& parent);
    void set_items(const std::vector<std::string>& items);
    std::vector<std::string> items() const;
    std::string text() const;
    // Replaces the text; runs on_change.
    void set_text(const std::string& text);
    // After the text changed by typing, by picking an item or by set_text.
    std::function<void()> on_change;

protected:
    bool on_reflected(Message& m) override;
    Size measure() override;
    void placed(const Rect& r) override;
    Rect window_rect(const Rect& r) override;

private:
    int list_dpi_ = 0;  // the DPI the list's height was last applied for
};

class Button : public Widget {
public:
    Button(Container& parent, const std::string& caption);
    std::string text() const;
    void set_text(const std::string& caption);
    // As a click by the user.
    std::function<void()> on_click;

protected:
    Button(Container& parent, const std::string& caption, bool toggle);
    bool on_reflected(Message& m) override;
    Size measure() override;
};

// A button that shows a short symbol ("?") while its window text, what a
// screen reader says, is its name.
class SymbolButton : public Button {
public:
    SymbolButton(Container& parent, const std::string& name, const std::string& symbol);

protected:
    bool on_reflected(Message& m) override;
    Size measure() override;

private:
    std::wstring symbol_;
};

// A push button that shows pressed (sunken) or released, as set from code;
// clicking it runs on_click and leaves the look to the handler.
class ToggleButton : public Button {
public:
    ToggleButton(Container& parent, const std::string& caption);
    void set_pressed(bool pressed);
    bool pressed() const;
    // Two buttons of one choice, as a radio pair: one tab stop (the pressed
    // one), the arrow keys move between them, Space chooses.
    static void make_pair(ToggleButton& first, ToggleButton& second);

protected:
    bool on_message(Message& m) override;

private:
    ToggleButton* other_ = nullptr;
};

// The standard check box with its caption at the right; a click toggles it
// and then runs on_click.
class CheckBox : public Button {
public:
    CheckBox(Container& parent, const std::string& caption);
    void set_checked(bool checked);
    bool checked() const;

protected:
    Size measure() override;
};

// A horizontal slider over doubles in [min, max], held with 10000 steps. It
// is no tab stop: the entry beside it edits the same value; the mouse moves it.
class Slider : public Widget {
public:
    Slider(Container& parent, double min, double max);
    void set_range(double min, double max);
    double minimum() const noexcept { return min_; }
    double maximum() const noexcept { return max_; }
    // Clamped to the range. Never runs on_user_change.
    void set_position(double value);
    double position() const noexcept { return value_; }
    // Only when the user moves it (mouse or keyboard), continuously while
    // dragging, with the new value.
    std::function<void(double)> on_user_change;

    static constexpr int steps = 10000;

protected:
    bool on_reflected(Message& m) override;
    Size measure() override;

private:
    int to_step(double v) const;
    double min_ = 0;
    double max_ = 100;
    double value_ = 0;
};

// A scrolled area hosting one frame (its content) at the content's natural
// size, like a Tk canvas with one window item at (0, 0), with its own
// vertical scrollbar at its right edge that follows the view and scrolls it.
// The scroll region is what scrolling can reach; scrolling is clamped to it.
class Canvas : public Container {
public:
    explicit Canvas(Container& parent);
    ~Canvas() override;
    // Puts the frame (a child of this canvas) at (0, 0), at its natural size.
    void set_content(Frame& content);
    Frame* content() const noexcept { return content_; }
    // The content's rectangle in canvas coordinates, {0,0,0,0} without one.
    Rect content_bbox() const;
    Rect scroll_region() const noexcept { return region_; }
    // Sets the scroll region to content_bbox().
    void refresh_scroll_region();
    // One unit is a tenth of the visible height; negative n toward the top.
    void scroll_units(int n);
    void scroll_pages(int n);
    // Moves the top of the view to this fraction of the scroll region.
    void yview_moveto(double fraction);
    // First and last visible fraction of the scroll region.
    std::pair<double, double> yview() const;
    // Canvas y coordinate at the top of the view.
    int view_top() const noexcept { return top_; }
    // Scrolls as little as needed for the widget (inside the content) to be
    // fully in view, and to the top for the content's first tab stop; the
    // canvas does it by itself whenever the keyboard focus comes to a widget
    // inside it.
    void scroll_into_view(const Widget& w);
    // The content got a new natural size and was resized to it.
    std::function<void(Size)> on_content_resized;
    // The content is as wide as the view (less the scrollbar) instead of its
    // natural width; only its height scrolls.
    void set_fit_width(bool fit);

protected:
    bool on_message(Message& m) override;
    Size measure() override;
    void arrange(Size client) override;
    void child_gone(Widget* child) override;

private:
    void set_top(int y);
    void update_scrollbar();
    Frame* content_ = nullptr;
    bool fit_width_ = false;
    Rect region_;
    int top_ = 0;
    Size client_;
    Size content_size_;
};

}  // namespace platform
