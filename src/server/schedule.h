// The schedule of the hands-off hosting: a daily restart, and an update with
// restart when the periodic check finds a new build. Pure logic: the clock,
// the timers and every step are handed in, so tests drive it with a clock of
// their own.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "settings/hosting_settings.h"

namespace server {

// Local wall-clock time counted as if it were UTC (the PC's own clock, as the
// host reads it).
using WallClock = std::chrono::sys_seconds;
WallClock wall_clock(const platform::LocalTime& t);
platform::LocalTime local_time_of(WallClock t);
// "2026-12-22 04:00".
std::string wall_clock_text(WallClock t);

// The first time after now at minutes after midnight.
WallClock next_daily(WallClock now, int minutes);

enum class ActionKind { restart, update_restart };

inline constexpr std::chrono::minutes CHECK_INTERVAL{30};
// How far ahead an update found by the check is done: time for every warning.
inline constexpr std::chrono::minutes UPDATE_NOTICE{15};

// What players read, English first (the console has carried only basic Latin
// characters), then Chinese: "Server restarts in 15 min / 服务器将在 15 分钟后重启",
// "Server updates and restarts in 15 min / 服务器将在 15 分钟后更新并重启".
std::string warning_text(ActionKind kind, int minutes);
// The whole minutes until at, a started minute counted: what a warning says.
int minutes_left(WallClock now, WallClock at);
// The warnings, earliest first: 15, 5 and 1 minute before.
const std::vector<int>& warning_minutes();
// Of the warnings, the one due at now for an action at `at` that has not been
// given yet (given_min: the last one given, 0 for none); none when nothing is
// due. A warning whose time has passed while a later one is due is skipped.
std::optional<int> due_warning(WallClock now, WallClock at, int given_min);

struct SchedulerHooks {
    std::function<WallClock()> now;
    std::function<void(unsigned delay_ms, std::function<void()> fn)> after;
    std::function<void(const std::string&)> log;
    // Shows the next scheduled action beside the buttons.
    std::function<void(const std::string&)> show_next;
    std::function<bool()> running;
    // Sends a message to every player's chat; its outcome only reaches the log.
    std::function<void(const std::string& text)> broadcast;
    // done(true/false) when the check found a new build or not; none when it failed.
    std::function<void(std::function<void(std::optional<bool>)> done)> check_update;
    std::function<void(std::function<void()> after_end)> stop_safely;
    std::function<void(std::function<void(bool ok)> done)> back_up;
    std::function<void(std::function<void(bool ok)> done)> update;
    std::function<void()> start;
};

// Owned by whoever makes it: once destroyed, its queued timers and the steps
// still under way come back to nothing.
class Scheduler {
public:
    explicit Scheduler(SchedulerHooks hooks);
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    // Takes new settings and plans afresh.
    void configure(const settings::HostingSettings& s);
    // "下次计划：2026-12-22 04:00 重启服务器", or "下次计划：无".
    std::string next_text() const;
    // A restart or an update is planned.
    bool planned() const { return next_action().has_value(); }
    bool busy() const { return busy_; }
    // Plans nothing more and lets its queued timers end quietly.
    void retire();
    // Whatever is due now; the timers call it, and so may a test.
    void tick();

private:
    struct Planned {
        WallClock at;
        ActionKind kind;
    };
    std::optional<Planned> next_action() const;
    void arm();
    void announce();
    void run(ActionKind kind);
    void finish();
    // fn, as long as this scheduler exists.
    template <class Fn>
    auto guarded(Fn fn);

    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    SchedulerHooks hooks_;
    settings::HostingSettings settings_;
    std::optional<WallClock> daily_at_;
    std::optional<WallClock> update_at_;
    std::optional<WallClock> next_check_;
    WallClock warned_for_{};
    int warned_min_ = 0;
    bool busy_ = false;
    bool checking_ = false;
    bool retired_ = false;
    unsigned long long generation_ = 0;
    std::string announced_ = "下次计划：无";
};

}  // namespace server
