// A check box with its caption: the standard control for an option that is
// on or off.
#pragma once

#include <string>

#include "platform/widgets.h"

namespace platform {

// on_click runs after the user (or a click sent to it) has changed the mark.
class CheckBox : public ToggleButton {
public:
    CheckBox(Container& parent, const std::string& caption);
    bool checked() const { return pressed(); }
    void set_checked(bool on) { set_pressed(on); }

protected:
    Size measure() override;
};

}  // namespace platform
