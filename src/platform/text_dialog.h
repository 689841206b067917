// A long text to read and copy: a small modal dialog with the text in a
// read-only multi-line edit control (selectable, Ctrl+C copies) and "关闭".
// Shown through show_dialog(DialogKind::text, ...), so that a test's dialog
// handler gets it as it gets the message boxes.
#pragma once

#include <string>

namespace platform {

// The dialog itself, owned by the application window; UTF-8 text with line
// feeds between lines.
void show_text_dialog(const std::string& title, const std::string& text);

}  // namespace platform
