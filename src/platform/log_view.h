// A read-only view of a growing text that keeps all of it: the activity log.
//
// An edit control re-lays out its whole text as it grows and lays out a long
// line in one go, so appends get slower with the log and one line of a
// million characters stops the window. This view lays out only what it
// shows: a line is cut into pieces of at most piece_length characters, each
// piece is wrapped when it is first drawn, and scrolling counts pieces. The
// cost of an append does not depend on what the view already holds.
//
// The user can select with the mouse (Shift extends), select all (Ctrl+A or
// the context menu) and copy (Ctrl+C, Ctrl+Insert, the context menu,
// WM_COPY); nothing can be typed, pasted or deleted. An append keeps the
// selection, and brings the end into view only when the end was in view.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/widgets.h"

namespace platform {

class LogView : public Widget {
public:
    static constexpr std::size_t piece_length = 1024;  // UTF-16 units

    explicit LogView(Container& parent);
    ~LogView() override;

    // Appends at the end; line feeds (and CR LF, CR) end lines.
    void append(std::string_view text);
    // The whole content, line breaks as line feeds.
    std::string text() const;
    // What is selected, line breaks as line feeds; empty without a selection.
    std::string selected_text() const;
    // Selects the characters [begin, end) of the content as text() gives it,
    // counted in UTF-16 units, line breaks as one.
    void select(std::size_t begin, std::size_t end);
    // The end is in view (nothing below the view).
    bool end_in_view() const;
    // The line at the top of the view.
    std::size_t first_visible_line() const;
    // How many rows the line takes at the view's width.
    std::size_t rows_of_line(std::size_t line) const;

    struct State;

protected:
    bool on_message(Message& m) override;
    Size measure() override;
    void dpi_changed() override;

private:
    std::unique_ptr<State> s_;
};

}  // namespace platform
