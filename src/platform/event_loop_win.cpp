// Placeholder bodies while the event loop is written.
#include "platform/event_loop.h"
#include "platform/timer.h"
#include "platform/dialogs.h"

namespace platform {
int run_event_loop(TopLevel&) { return 0; }
WheelHandler set_wheel_handler(WheelHandler) { return {}; }
void flush_layout() {}
void after(unsigned, std::function<void()>) {}
bool pump_until(const std::function<bool()>& pred, std::chrono::milliseconds) { return pred(); }
void pump_for(std::chrono::milliseconds) {}
bool show_dialog(DialogKind, const std::string&, const std::string&) { return false; }
DialogHandler set_dialog_handler(DialogHandler) { return {}; }
}  // namespace platform
