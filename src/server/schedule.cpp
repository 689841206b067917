/*
 * Plans the daily restart and the restarts for updates, warns players ahead and carries the action
 * out through the hooks. configure sets the times; arm queues a timer for the next moment that
 * matters, and that timer calls tick and arms again. tick starts the periodic check, gives
 * warnings and, at the due time, calls run, which chains stop, backup, update if wanted and start
 * through callbacks. finish ends the chain and plans afresh. busy_ holds tick off meanwhile, and
 * generation_ voids older timers. The state has no lock, so hooks must not call back concurrently.
 */
#include "server/schedule.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace server {
namespace {

using namespace std::chrono;

// Ticks come at least this often, so a changed PC clock is followed soon.
constexpr seconds LONGEST_WAIT{30};

std::string number(long long v, int width) {
    // The longest long long takes 19 digits and a sign, so to_chars always has room.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

std::string kind_text(ActionKind kind) { return kind == ActionKind::restart ? "重启服务器" : "更新并重启服务器"; }

}  // namespace

WallClock wall_clock(const platform::LocalTime& t) {
    const sys_days date{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}};
    return WallClock{date} + hours{t.hour} + minutes{t.minute} + seconds{t.second};
}

platform::LocalTime local_time_of(WallClock t) {
    const sys_days date = floor<days>(t);
    const year_month_day ymd{date};
    const hh_mm_ss<seconds> hms{t - WallClock{date}};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(hms.hours().count()),
            static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count())};
}

std::string wall_clock_text(WallClock t) {
    const platform::LocalTime l = local_time_of(t);
    return number(l.year, 4) + "-" + number(l.month, 2) + "-" + number(l.day, 2) + " " + number(l.hour, 2) + ":" +
           number(l.minute, 2);
}

WallClock next_daily(WallClock now, int minutes_after_midnight) {
    const WallClock today = WallClock{floor<days>(now)} + minutes{minutes_after_midnight};
    // The result is strictly later than now: at 04:00:00 sharp, a restart set for 04:00 moves to
    // tomorrow, so planning again at that moment does not repeat it.
    return today > now ? today : today + days{1};
}

std::string warning_text(ActionKind kind, int minutes) {
    const std::string n = number(minutes, 1);
    return kind == ActionKind::restart
               ? "Server restarts in " + n + " min / 服务器将在 " + n + " 分钟后重启"
               : "Server updates and restarts in " + n + " min / 服务器将在 " + n + " 分钟后更新并重启";
}

int minutes_left(WallClock now, WallClock at) {
    if (at <= now) return 0;
    return static_cast<int>(ceil<minutes>(at - now).count());
}

const std::vector<int>& warning_minutes() {
    static const std::vector<int> m{15, 5, 1};
    return m;
}

std::optional<int> due_warning(WallClock now, WallClock at, int given_min) {
    if (now >= at) return std::nullopt;
    // The latest warning whose time has come.
    std::optional<int> due;
    // The list must run from the longest notice to the shortest, as the last match wins: with 4
    // minutes left, 15 and 5 both match and 5 stays.
    for (int m : warning_minutes())
        if (now >= at - minutes{m}) due = m;
    // After the 5-minute warning was given, 15 and 5 are held back and only 1 can still come.
    if (!due || (given_min != 0 && *due >= given_min)) return std::nullopt;
    return due;
}

Scheduler::Scheduler(SchedulerHooks hooks) : hooks_(std::move(hooks)) {}

// The callback holds a weak pointer to life_, which dies with the scheduler; a late call then
// returns before fn can use its captured this.
template <class Fn>
auto Scheduler::guarded(Fn fn) {
    return [life = std::weak_ptr<int>(life_), fn = std::move(fn)](auto&&... args) {
        if (life.expired()) return;
        fn(std::forward<decltype(args)>(args)...);
    };
}

// An update already found keeps its time unless auto_update is now off; the daily time is always
// worked out anew.
void Scheduler::configure(const settings::HostingSettings& s) {
    if (retired_) return;
    settings_ = s;
    const WallClock now = hooks_.now();
    daily_at_.reset();
    if (s.daily_restart) daily_at_ = next_daily(now, *s.daily_restart);
    if (!s.auto_update) {
        update_at_.reset();
        next_check_.reset();
    }
    announce();
    arm();
    tick();
}

void Scheduler::retire() {
    // This voids the queued timer. Steps of a chain under way still go on to their end, where
    // finish sees retired_ and plans nothing.
    ++generation_;
    daily_at_.reset();
    update_at_.reset();
    next_check_.reset();
    settings_ = {};
    retired_ = true;
}

// The earlier plan wins, and a tie goes to the daily restart.
std::optional<Scheduler::Planned> Scheduler::next_action() const {
    std::optional<Planned> p;
    if (daily_at_) p = Planned{*daily_at_, ActionKind::restart};
    // An update found meanwhile rides on a restart that comes first anyway.
    if (update_at_ && (!p || *update_at_ < p->at)) p = Planned{*update_at_, ActionKind::update_restart};
    return p;
}

std::string Scheduler::next_text() const {
    const auto p = next_action();
    if (!p) return "下次计划：无";
    return "下次计划：" + wall_clock_text(p->at) + " " + kind_text(p->kind);
}

void Scheduler::announce() {
    const std::string text = next_text();
    if (hooks_.show_next) hooks_.show_next(text);
    // The display is refreshed on every call, but the log gets a line only when the plan's text
    // changed.
    if (text == announced_) return;
    announced_ = text;
    const auto p = next_action();
    hooks_.log(p ? "下次计划任务：" + wall_clock_text(p->at) + " " + kind_text(p->kind) : "已取消计划任务");
}

void Scheduler::arm() {
    // Each call voids the timer queued before it, so only the newest one acts.
    const unsigned long long gen = ++generation_;
    if (retired_) return;
    const WallClock now = hooks_.now();
    // The wait shrinks to whatever comes first. With a restart at 04:00 and now 03:44:50, the
    // 15-minute warning is 10 seconds off, so the timer gets 10000 ms.
    seconds wait = LONGEST_WAIT;
    if (const auto p = next_action()) {
        for (int m : warning_minutes()) {
            const WallClock w = p->at - minutes{m};
            if (w > now) wait = std::min(wait, duration_cast<seconds>(w - now));
        }
        if (p->at > now) wait = std::min(wait, duration_cast<seconds>(p->at - now));
    }
    if (next_check_ && *next_check_ > now) wait = std::min(wait, duration_cast<seconds>(*next_check_ - now));
    if (wait < seconds{1}) wait = seconds{1};
    hooks_.after(static_cast<unsigned>(duration_cast<milliseconds>(wait).count()), guarded([this, gen] {
        if (gen != generation_) return;  // planned afresh meanwhile
        tick();
        arm();
    }));
}

void Scheduler::tick() {
    if (busy_ || retired_) return;
    const WallClock now = hooks_.now();
    const bool running = hooks_.running();

    // The periodic check, only while the server runs.
    if (settings_.auto_update && running && !update_at_ && !checking_) {
        // The first check comes a full interval after the server is first seen running: seen at
        // 10:00, checked at 10:30.
        if (!next_check_) next_check_ = now + CHECK_INTERVAL;
        if (now >= *next_check_) {
            // Both are set before the hook is called, as it may answer at once; checking_ keeps a
            // second check from starting beside this one.
            next_check_ = now + CHECK_INTERVAL;
            checking_ = true;
            hooks_.log("定时检查更新...");
            hooks_.check_update(guarded([this](std::optional<bool> found) {
                checking_ = false;
                // The settings and busy_ are looked at again because they may have changed while
                // the check ran. A failed check counts as no update.
                if (!found || !*found || !settings_.auto_update || busy_) return;
                if (!update_at_) {
                    update_at_ = hooks_.now() + UPDATE_NOTICE;
                    announce();
                    arm();
                    tick();
                }
            }));
        }
    } else if (!running) {
        next_check_.reset();
    }

    const auto p = next_action();
    if (!p) return;
    // Warnings are remembered per due time: a new time starts them over, while planning the same
    // time again does not repeat them.
    if (warned_for_ != p->at) {
        warned_for_ = p->at;
        warned_min_ = 0;
    }
    if (now < p->at) {
        if (const auto m = due_warning(now, p->at, warned_min_)) {
            // It is marked as given even with the server down, so a server started soon after does
            // not get this warning late.
            warned_min_ = *m;
            if (running) {
                // The time that really remains: a restart set 8 minutes ahead says 8.
                const std::string text = warning_text(p->kind, minutes_left(now, p->at));
                hooks_.log("向玩家广播：" + text);
                hooks_.broadcast(text);
            }
        }
        return;
    }
    if (!running) {
        hooks_.log(p->kind == ActionKind::restart ? "服务器未在运行，跳过计划重启" : "服务器未在运行，跳过计划更新");
        if (p->kind == ActionKind::update_restart) update_at_.reset();
        // An update's turn can find the daily time past as well: with 03:59 and 04:00 planned and
        // a tick at 04:01, both are dropped here.
        if (daily_at_ && *daily_at_ <= now) daily_at_ = next_daily(now, *settings_.daily_restart);
        announce();
        return;
    }
    run(p->kind);
}

void Scheduler::run(ActionKind kind) {
    busy_ = true;
    hooks_.log(kind == ActionKind::restart ? "开始计划重启" : "开始计划更新并重启");
    hooks_.log("正在停止服务器...");
    hooks_.stop_safely(guarded([this, kind] {
        // A stop that failed leaves the server running: no backup of a world
        // in use, no update over its files, no second server.
        if (hooks_.running()) {
            hooks_.log("服务器未能停止，本次计划任务取消");
            finish();
            return;
        }
        hooks_.log("正在备份存档...");
        hooks_.back_up(guarded([this, kind](bool backed_up) {
            // start and update are copied into the callbacks, since run may have returned long
            // before they are called.
            auto start = guarded([this] {
                hooks_.log("正在启动服务器...");
                hooks_.start();
                finish();
            });
            auto update = guarded([this, start] {
                hooks_.log("正在更新服务器...");
                // The result is ignored on purpose of uptime: the server is started again whether
                // or not the update worked.
                hooks_.update([start](bool) { start(); });
            });
            if (!backed_up) {
                hooks_.log("存档备份失败，本次不更新");
                start();
            } else if (kind == ActionKind::update_restart) {
                update();
            } else if (settings_.auto_update) {
                // A daily restart takes a new build along. A check that fails leads to a plain
                // start.
                hooks_.check_update([start, update](std::optional<bool> found) {
                    if (found && *found) {
                        update();
                    } else {
                        start();
                    }
                });
            } else {
                start();
            }
        }));
    }));
}

void Scheduler::finish() {
    const WallClock now = hooks_.now();
    busy_ = false;
    if (retired_) return;
    // A found update is dropped even when the stop failed; a later check has to find it again.
    update_at_.reset();
    next_check_.reset();
    if (settings_.daily_restart) daily_at_ = next_daily(now, *settings_.daily_restart);
    hooks_.log("计划任务完成");
    announce();
    arm();
}

}  // namespace server
