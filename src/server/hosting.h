// The hands-off hosting of the running tool: one scheduler on the PC's clock
// and the event loop's timers, wired to the console, the stop, the backups,
// the update check and SteamCMD.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/log.h"
#include "server/hosting_hooks.h"
#include "server/schedule.h"
#include "settings/hosting_settings.h"

namespace server {

class UpdateChecker;
class WorldBackups;

// What the hosting works with, handed in when it is made.
struct HostingParts {
    HostingHooks hooks;  // the console, the stop, the start
    WorldBackups& backups;
    UpdateChecker& update_check;
    // Puts the next scheduled action beside the buttons.
    std::function<void(const std::string&)> show_next;
    // For tests: the clock and the timers the scheduler runs on; empty ones
    // are the PC's clock and platform::after.
    std::function<WallClock()> now;
    std::function<void(unsigned, std::function<void()>)> after;
    core::Log log;
};

class Hosting {
public:
    // After the log exists: plans from the settings.
    Hosting(HostingParts parts, const settings::HostingSettings& s);
    // Nothing more is planned, and a run under way does nothing more once its
    // current step ends.
    ~Hosting();
    Hosting(const Hosting&) = delete;
    Hosting& operator=(const Hosting&) = delete;

    // The settings as now in force, and new ones from the tab.
    const settings::HostingSettings& settings() const { return settings_; }
    void apply(const settings::HostingSettings& s);
    // "下次计划：…".
    std::string next_scheduled_text() const;
    // Whether a restart or an update is planned at all.
    bool next_action_planned() const;

private:
    HostingParts parts_;
    settings::HostingSettings settings_;
    std::unique_ptr<Scheduler> scheduler_;
};

}  // namespace server
