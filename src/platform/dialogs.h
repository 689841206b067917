// Modal message boxes, all through one seam so a test can answer them.
#pragma once

#include <functional>
#include <string>

namespace platform {

// text: a long text to read and copy, in a dialog of its own (text_dialog.h).
enum class DialogKind { info, warning, error, yes_no, text };

// Texts are UTF-8 with line feeds between lines. Returns true for "yes" on a
// yes/no box, true for every other kind.
bool show_dialog(DialogKind kind, const std::string& title, const std::string& text);

inline void show_info(const std::string& title, const std::string& text) {
    show_dialog(DialogKind::info, title, text);
}
inline void show_warning(const std::string& title, const std::string& text) {
    show_dialog(DialogKind::warning, title, text);
}
inline void show_error(const std::string& title, const std::string& text) {
    show_dialog(DialogKind::error, title, text);
}
inline void show_text(const std::string& title, const std::string& text) {
    show_dialog(DialogKind::text, title, text);
}
inline bool ask_yes_no(const std::string& title, const std::string& text) {
    return show_dialog(DialogKind::yes_no, title, text);
}

// The same question with "否" as the default button: Enter answers no. For
// questions whose "是" cannot be undone.
bool ask_yes_no_default_no(const std::string& title, const std::string& text);

using DialogHandler = std::function<bool(DialogKind, const std::string& title, const std::string& text)>;

// Replaces the real boxes (an empty handler restores them); returns the one
// that was in place.
DialogHandler set_dialog_handler(DialogHandler handler);

// A question with "是", "否" and "取消" ("是" is the default); closing the box
// counts as cancel.
enum class Answer { yes, no, cancel };
Answer ask_yes_no_cancel(const std::string& title, const std::string& text);

// Replaces that box for tests (an empty handler restores it); returns the one
// that was in place.
using ChoiceHandler = std::function<Answer(const std::string& title, const std::string& text)>;
ChoiceHandler set_choice_handler(ChoiceHandler handler);

}  // namespace platform
