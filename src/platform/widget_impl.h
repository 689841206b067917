// Internals shared by the widget files of platform/ (includes <windows.h>).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/handles.h"
#include "platform/widgets.h"

namespace platform {

// Runs a notification callback if one is set. It runs on a copy, because the
// handler may replace itself.
template <typename F, typename... A>
void fire(const F& f, A&&... args) {
    if (f) {
        auto copy = f;
        copy(std::forward<A>(args)...);
    }
}

struct Widget::Message {
    HWND hwnd;
    UINT id;
    WPARAM wp;
    LPARAM lp;
    LRESULT result = 0;
    // The control's own window procedure when the message came through our
    // subclass; otherwise the default is DefWindowProcW.
    WNDPROC original = nullptr;
};

struct Widget::Impl {
    // Window procedure of every window of our own classes.
    static LRESULT CALLBACK thunk(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    // Window procedure put in front of the standard controls' own.
    static LRESULT CALLBACK subclassed(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    static Widget* from(HWND h);
    static LRESULT dispatch(Widget* w, Message& m);
    // DefWindowProc, or the control's own procedure, as the message came.
    static LRESULT call_default(Message& m);
    // Unbinds the object from its window and hands over the window.
    static unique_hwnd detach(Widget* w);

    // Creates the window of w as a child of its parent's window (or a
    // top-level when w has no parent) and binds it.
    // A top-level window gets outer_size (CW_USEDEFAULT when empty) at a
    // position the system chooses.
    static HWND create(Widget& w, const wchar_t* cls, DWORD style, DWORD ex_style, std::wstring_view text = {},
                       Size outer_size = {});
    // The window class of our own windows (frames, top-levels).
    static const wchar_t* own_class();

    static void run_layout(TopLevel& top);
    // The keyboard focus came to w: a scroll view around it brings it into view.
    static void focus_arrived(Widget& w);
    // The widget of this window or of the nearest ancestor that has one.
    static Widget* owner_of(HWND h);
    // The window lies in a scroll view.
    static bool inside_scroll_view(HWND h);
    static void dpi_changed_tree(Widget& w);
};

// Ctrl+Tab and the like in the window root: the notebook in it selects the
// tab `step` tabs on (negative: back); false when the window has none.
bool notebook_step(HWND root, int step);

// True while run_event_loop() serves the application window: closing it then
// ends the loop.
bool& event_loop_running();

// Fonts: the system message font's family at a point size, per DPI; cached
// for the life of the process.
HFONT font_handle(FontSpec font, int dpi);
struct FontMetrics {
    int char_width = 8;   // width of "0"
    int line_height = 16; // ascent + descent
};
FontMetrics font_metrics(HFONT font);
// Size of the text drawn in the font (several lines when it holds line feeds).
SIZE text_extent(HFONT font, std::wstring_view text);

// DPI of a window, from GetDpiForWindow when the system has it.
int window_dpi(HWND h);
// The DPI of the primary monitor.
int system_dpi();
int system_metric(int index, int dpi);

COLORREF to_colorref(Color c);
// A solid brush per colour, cached for the life of the process.
HBRUSH solid_brush(Color c);
// A high-contrast theme is on: every colour is then the system's.
bool high_contrast();
// The theme or the system colours changed: ask again.
void system_colors_changed();
// The colour set in code, or the system colour of that index when none is set
// or a high-contrast theme is on; likewise as a brush.
COLORREF color_or_system(const std::optional<Color>& c, int system_index);
HBRUSH brush_or_system(const std::optional<Color>& c, int system_index);

std::wstring window_text(HWND h);
// h is the ancestor window itself or one of its descendants.
bool is_descendant_or_self(HWND ancestor, HWND h);

HINSTANCE module_instance();
// A message-only window of its own class (registered on first use) that
// proc serves; nullptr when it cannot be made.
HWND message_window(const wchar_t* class_name, WNDPROC proc);

// The application window: owner of message boxes, served by the loop.
HWND application_window();
void set_application_window(HWND h);
// Top-levels whose layout changed since it was last applied.
void layout_scheduled(TopLevel* top);
void layout_unscheduled(TopLevel* top);

}  // namespace platform
