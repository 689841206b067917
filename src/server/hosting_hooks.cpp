/*
 * Replaces each empty hook with a default, so the code that uses them can call them without
 * testing first.
 */
#include "server/hosting_hooks.h"

#include <utility>

namespace server {

HostingHooks filled(HostingHooks hooks) {
    if (!hooks.console_command)
        hooks.console_command = [](const std::string&, HostingHooks::ConsoleDone done) {
            if (done) done(false, "没有可用的 RCON 控制台");
        };
    // With nothing to stop, after_end runs at once and the caller's sequence goes on.
    if (!hooks.stop_safely)
        hooks.stop_safely = [](std::function<void()> after_end) {
            if (after_end) after_end();
        };
    if (!hooks.start) hooks.start = [] {};
    if (!hooks.running) hooks.running = [] { return false; };
    return hooks;
}

}  // namespace server
