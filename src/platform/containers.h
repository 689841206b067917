// Windows that hold others: the main window, frames, the notebook and the
// scrolled view.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/widget.h"

namespace platform {

// The main window: a top-level window; its layout places what it holds.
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
    int dpi() const override { return dpi_; }

protected:
    bool on_message(Message& m) override;
    void arrange(Size client) override;

private:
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

protected:
    struct TabStop {};
    // A frame that is itself a tab stop, not a parent that Tab walks into.
    Frame(Container& parent, TabStop);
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
    void sync_pages();
    void selection_changed();
    int header_height() const;
    NativeWindow tabs_ = nullptr;
    std::vector<Frame*> pages_;
    int visible_page_ = -1;
    int reported_ = -1;  // the selection last handed to on_selection_changed
    Size drawn_;         // client size the pane border was drawn for
};

// A vertically scrolled view of its children. Its layout places them in an
// area as wide as the view less its scrollbar and as tall as the layout takes
// at that width (the content); the view shows a part of it and moves the
// children when it scrolls. Its own scrollbar, always there, follows the view
// and scrolls it; the keyboard focus coming to a child brings it into view.
class ScrollView : public Container {
public:
    explicit ScrollView(Container& parent);
    // The content's height and the y of the content at the top of the view,
    // device px.
    int content_height() const noexcept { return content_h_; }
    int view_top() const noexcept { return top_; }
    // Clamped to what the content allows.
    void scroll_to(int y);
    // One unit is a tenth of the visible height; negative n toward the top.
    void scroll_units(int n);
    void scroll_pages(int n);
    // Scrolls as little as needed for the child to be fully in view, and to
    // the top for the first tab stop; done by itself whenever the keyboard
    // focus comes to a child.
    void scroll_into_view(const Widget& w);
    // Parts of the content painted in a colour of their own, in content
    // coordinates, in order over the background; no colour: the dialog's.
    struct Band {
        Rect rect;
        std::optional<Color> color;
        friend bool operator==(const Band&, const Band&) = default;
    };
    void set_bands(std::vector<Band> bands);

protected:
    bool on_message(Message& m) override;
    Size measure() override;
    void arrange(Size client) override;

private:
    // all: every child, else only those in view before or after.
    void place(bool all);
    void update_scrollbar();
    std::vector<Placement> content_;  // in content coordinates
    std::vector<Band> bands_;
    int content_h_ = 0;
    int view_h_ = 0;
    int top_ = 0;
};

}  // namespace platform
