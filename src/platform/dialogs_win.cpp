// Message boxes, owned by the application window; a test puts its own
// handler in their place.
#include <windows.h>

#include <utility>

#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/text.h"
#include "platform/text_dialog.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

// A local static is built on first use, so a handler can be set before this file's other code has
// run.
DialogHandler& handler() {
    static DialogHandler h;
    return h;
}

int message_box(const std::string& title, const std::string& text, UINT flags) {
    // Behind it, the window shows what the question is about.
    flush_layout();
    return MessageBoxW(application_window(), to_wide(text).c_str(), to_wide(title).c_str(), flags);
}

}  // namespace

DialogHandler set_dialog_handler(DialogHandler h) {
    // A moved-from std::function has no defined content; the assignment that follows gives it one,
    // empty or not.
    auto old = std::move(handler());
    handler() = std::move(h);
    return old;
}

bool show_dialog(DialogKind kind, const std::string& title, const std::string& text) {
    if (auto& h = handler()) {
        // The handler may itself call set_dialog_handler, which would replace the function while
        // it runs; the copy lives until it returns.
        auto copy = h;
        return copy(kind, title, text);
    }
    // Tested after the handler, so a test answers long texts as well.
    if (kind == DialogKind::text) {
        show_text_dialog(title, text);
        return true;
    }
    UINT flags = MB_OK;
    switch (kind) {
    case DialogKind::info: flags = MB_OK | MB_ICONINFORMATION; break;
    case DialogKind::warning: flags = MB_OK | MB_ICONWARNING; break;
    case DialogKind::error: flags = MB_OK | MB_ICONERROR; break;
    case DialogKind::yes_no: flags = MB_YESNO | MB_ICONQUESTION; break;
    case DialogKind::text: break;
    }
    int answer = message_box(title, text, flags);
    // A box that could not be shown gives 0, which on a yes/no question counts as no.
    return kind == DialogKind::yes_no ? answer == IDYES : true;
}

// Goes through the same handler as show_dialog and with the same kind, so a handler cannot tell
// which button was the default.
bool ask_yes_no_default_no(const std::string& title, const std::string& text) {
    if (auto& h = handler()) {
        auto copy = h;
        return copy(DialogKind::yes_no, title, text);
    }
    return message_box(title, text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

namespace {

// Kept apart from handler(): replacing one leaves the other in place.
ChoiceHandler& choice_handler() {
    static ChoiceHandler h;
    return h;
}

}  // namespace

ChoiceHandler set_choice_handler(ChoiceHandler h) { return std::exchange(choice_handler(), std::move(h)); }

Answer ask_yes_no_cancel(const std::string& title, const std::string& text) {
    if (auto& h = choice_handler()) {
        auto copy = h;
        return copy(title, text);
    }
    const int answer = message_box(title, text, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1);
    if (answer == IDYES) return Answer::yes;
    if (answer == IDNO) return Answer::no;
    // Takes in the cancel button, Esc, the close box and the 0 of a box that failed to open.
    return Answer::cancel;
}

}  // namespace platform
