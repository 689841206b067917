#include "server/launch_settings.h"

#include <utility>

namespace server {
namespace {

LaunchSettingsSource& source_slot() {
    static LaunchSettingsSource source;
    return source;
}

}  // namespace

LaunchSettingsSource set_launch_settings_source(LaunchSettingsSource source) {
    return std::exchange(source_slot(), std::move(source));
}

core::LauncherConfig launch_settings() {
    if (const auto& source = source_slot()) return source();
    return core::DEFAULT_CONFIG;
}

}  // namespace server
