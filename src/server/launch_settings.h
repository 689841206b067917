// Where the server control reads the launcher settings from. Start-up hands
// in the form's reader; the server never reaches up into the form itself.
#pragma once

#include <functional>

#include "core/launcher_config.h"

namespace server {

using LaunchSettingsSource = std::function<core::LauncherConfig()>;

// Replaces the source (an empty one restores the defaults); returns the one
// in place.
LaunchSettingsSource set_launch_settings_source(LaunchSettingsSource source);

// The settings as the source gives them now; DEFAULT_CONFIG without a source.
core::LauncherConfig launch_settings();

// The same for the cluster fields and extra arguments; empty ones without a
// source.
using LaunchExtrasSource = std::function<core::LaunchExtras()>;
LaunchExtrasSource set_launch_extras_source(LaunchExtrasSource source);
core::LaunchExtras launch_extras();

}  // namespace server
