#include "server/hosting.h"

#include <memory>
#include <optional>
#include <utility>

#include "core/log.h"
#include "platform/local_time.h"
#include "platform/timer.h"
#include "server/hosting_hooks.h"
#include "server/update_check.h"
#include "server/world_backup.h"

namespace server {
namespace {

struct Hosting {
    settings::HostingSettings settings;
    std::function<void(const std::string&)> show_next;
    std::function<WallClock()> now;
    std::function<void(unsigned, std::function<void()>)> after;
    // Replaced by the next start_hosting; what the old one still had queued
    // comes to nothing then.
    std::unique_ptr<Scheduler> scheduler;
};

Hosting& hosting() {
    static Hosting h;
    return h;
}

SchedulerHooks real_hooks() {
    Hosting& h = hosting();
    SchedulerHooks s;
    s.now = h.now ? h.now : [] { return wall_clock(platform::local_time_now()); };
    s.after = h.after ? h.after : [](unsigned ms, std::function<void()> fn) { platform::after(ms, std::move(fn)); };
    s.log = [](const std::string& line) { core::log(line); };
    s.show_next = [](const std::string& text) {
        if (hosting().show_next) hosting().show_next(text);
    };
    s.running = [] { return hosting_hooks().running(); };
    s.broadcast = [](const std::string& text) {
        // Broadcast over the console is reported to show players nothing; chat does.
        hosting_hooks().console_command("ServerChat " + text, [](bool ok, const std::string& why) {
            if (!ok) core::log("无法通过 RCON 向玩家广播（" + why + "）");
        });
    };
    s.check_update = [](std::function<void(std::optional<bool>)> done) {
        check_for_update([done](std::optional<UpdateCheck> c) {
            if (!c) {
                done(std::nullopt);
            } else {
                done(c->update_available);
            }
        });
    };
    s.stop_safely = [](std::function<void()> after_end) { hosting_hooks().stop_safely(std::move(after_end)); };
    s.back_up = [](std::function<void(bool)> done) { back_up_world(BackupReason::scheduled, std::move(done)); };
    s.update = [](std::function<void(bool)> done) { run_update_to_end(std::move(done)); };
    s.start = [] { hosting_hooks().start(); };
    return s;
}

}  // namespace

void start_hosting(const settings::HostingSettings& s, std::function<void(const std::string&)> show_next) {
    Hosting& h = hosting();
    h.show_next = std::move(show_next);
    h.settings = s;
    set_backups_to_keep(s.keep_backups);
    h.scheduler.reset();
    h.scheduler = std::make_unique<Scheduler>(real_hooks());
    h.scheduler->configure(s);
}

void stop_hosting() {
    Hosting& h = hosting();
    if (h.scheduler) h.scheduler->retire();
    h.scheduler.reset();
    h.show_next = {};
}

const settings::HostingSettings& hosting_settings() { return hosting().settings; }

void apply_hosting_settings(const settings::HostingSettings& s) {
    Hosting& h = hosting();
    h.settings = s;
    set_backups_to_keep(s.keep_backups);
    if (h.scheduler) h.scheduler->configure(s);
}

bool next_action_planned() { return hosting().scheduler && hosting().scheduler->planned(); }

std::string next_scheduled_text() {
    return hosting().scheduler ? hosting().scheduler->next_text() : "下次计划：无";
}

void set_hosting_time_source(std::function<WallClock()> now,
                             std::function<void(unsigned, std::function<void()>)> after) {
    hosting().now = std::move(now);
    hosting().after = std::move(after);
}

}  // namespace server
