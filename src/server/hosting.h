// The hands-off hosting of the running tool: one scheduler on the PC's clock
// and the event loop's timers, wired to the console, the stop, the backups,
// the update check and SteamCMD.
#pragma once

#include <functional>
#include <string>

#include "server/schedule.h"
#include "settings/hosting_settings.h"

namespace server {

// Start-up, after the log exists: plans from the settings; show_next puts
// the next scheduled action beside the buttons.
void start_hosting(const settings::HostingSettings& s, std::function<void(const std::string&)> show_next);
// The window goes: nothing more is planned, and a run under way does
// nothing more once its current step ends.
void stop_hosting();
// The settings as now in force, and new ones from the tab.
const settings::HostingSettings& hosting_settings();
void apply_hosting_settings(const settings::HostingSettings& s);
// "下次计划：…".
std::string next_scheduled_text();
// Whether a restart or an update is planned at all.
bool next_action_planned();

// For tests: the clock and the timers the scheduler runs on; empty functions
// bring back the PC's clock and platform::after. Takes effect at the next
// start_hosting.
void set_hosting_time_source(std::function<WallClock()> now,
                             std::function<void(unsigned, std::function<void()>)> after);

}  // namespace server
