/*
 * Joins the scheduler to the parts it acts on. The constructor takes the parts over, fills in
 * missing hooks, builds the scheduler's callbacks from them and then configures it; later settings
 * go through apply to the same scheduler. The callbacks hold copies of the function objects but
 * only references to the backups and the update check, so those two must outlive the hosting.
 */
#include "server/hosting.h"

#include <memory>
#include <optional>
#include <utility>

#include "core/log.h"
#include "platform/local_time.h"
#include "platform/timer.h"
#include "server/update_check.h"
#include "server/world_backup.h"

namespace server {
namespace {

// The scheduler's hooks over the parts; the scheduler lives inside the
// hosting, so what they reach lives at least as long.
SchedulerHooks scheduler_hooks(const HostingParts& p) {
    SchedulerHooks s;
    s.now = p.now ? p.now : [] { return wall_clock(platform::local_time_now()); };
    s.after = p.after ? p.after : [](unsigned ms, std::function<void()> fn) { platform::after(ms, std::move(fn)); };
    s.log = [log = p.log](const std::string& line) { log(line); };
    s.show_next = [show = p.show_next](const std::string& text) {
        if (show) show(text);
    };
    const HostingHooks& hooks = p.hooks;
    s.running = hooks.running;
    s.broadcast = [console = hooks.console_command, log = p.log](const std::string& text) {
        // Broadcast over the console is reported to show players nothing; chat does.
        console("ServerChat " + text, [log](bool ok, const std::string& why) {
            if (!ok) log("无法通过 RCON 向玩家广播（" + why + "）");
        });
    };
    s.check_update = [&check = p.update_check](std::function<void(std::optional<bool>)> done) {
        check.check_for_update([done](std::optional<UpdateCheck> c) {
            // A check without a result goes on as nullopt, kept apart from false, which means the
            // check worked and found no update.
            if (!c) {
                done(std::nullopt);
            } else {
                done(c->update_available);
            }
        });
    };
    s.stop_safely = hooks.stop_safely;
    s.back_up = [&backups = p.backups](std::function<void(bool)> done) {
        backups.back_up_world(BackupReason::scheduled, std::move(done));
    };
    s.update = [&check = p.update_check](std::function<void(bool)> done) { check.run_update_to_end(std::move(done)); };
    s.start = hooks.start;
    return s;
}

}  // namespace

Hosting::Hosting(HostingParts parts, const settings::HostingSettings& s) : parts_(std::move(parts)), settings_(s) {
    // This comes before the scheduler is made because scheduler_hooks copies the hooks: one filled
    // in later would stay empty in the copies, and calling it would throw std::bad_function_call.
    parts_.hooks = filled(std::move(parts_.hooks));
    scheduler_ = std::make_unique<Scheduler>(scheduler_hooks(parts_));
    scheduler_->configure(s);
}

Hosting::~Hosting() {
    scheduler_->retire();
    scheduler_.reset();
}

void Hosting::apply(const settings::HostingSettings& s) {
    settings_ = s;
    scheduler_->configure(s);
}

bool Hosting::next_action_planned() const { return scheduler_->planned(); }

std::string Hosting::next_scheduled_text() const { return scheduler_->next_text(); }

}  // namespace server
