// Whether a control takes the mouse and the keyboard (EnableWindow): a
// disabled one is greyed, skipped by Tab and never clicked.
#pragma once

#include "platform/widget.h"

namespace platform {

// A control that has the keyboard focus when it is disabled hands it on to
// the next one Tab reaches first, so the keyboard is never left on it.
void set_enabled(Widget& w, bool enabled);
bool is_enabled(const Widget& w);

}  // namespace platform
