/*
 * Keeps two replaceable sources, one for the launcher settings and one for the extras, and asks
 * them anew at each read. An empty source gives the defaults.
 */
#include "server/launch_settings.h"

#include <utility>

namespace server {
namespace {

// A function-local static is made on first use, so a source can be set even during static
// initialisation elsewhere.
LaunchSettingsSource& source_slot() {
    static LaunchSettingsSource source;
    return source;
}

LaunchExtrasSource& extras_slot() {
    static LaunchExtrasSource source;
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

LaunchExtrasSource set_launch_extras_source(LaunchExtrasSource source) {
    return std::exchange(extras_slot(), std::move(source));
}

core::LaunchExtras launch_extras() {
    if (const auto& source = extras_slot()) return source();
    return {};
}

}  // namespace server
