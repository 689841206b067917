// The activity log on the disk as well: utils\logs\quorvane-<yyyy-MM-dd>.log,
// a file a day, UTF-8 with CR LF, each line after its time of day, the files
// of the last 14 days kept.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/paths.h"
#include "platform/local_time.h"
#ifdef _WIN32
#include "platform/log_files.h"
#endif

namespace core {

inline constexpr int DAY_LOGS_KEPT = 14;

// utils\logs beside config.json.
std::string day_log_dir(const AppPaths& paths);
// "quorvane-2026-12-21.log".
std::string day_log_name(const platform::LocalTime& t);
// "15:30:05 text\r\n"; every line of a text that holds line breaks gets the time.
std::string day_log_text(const platform::LocalTime& t, std::string_view text);
// Of the names, the day logs older than the last `kept` days up to today
// (today counts as one); names of any other form are never among them.
std::vector<std::string> expired_day_logs(const std::vector<std::string>& names, const platform::LocalTime& today,
                                          int kept = DAY_LOGS_KEPT);

#ifdef _WIN32
// Writes each line of the activity log to the day's file, by the clock at the
// moment of the line (a test hands in its own). The first line of a day
// removes the day logs that have expired.
class DayLog {
public:
    explicit DayLog(std::string dir, std::function<platform::LocalTime()> now = {});
    // Nothing, or what the activity log should say when the line could not be
    // written: once, until writing works again.
    std::optional<std::string> write(std::string_view line);

private:
    std::string dir_;
    std::function<platform::LocalTime()> now_;
    std::string day_;  // the name of the file open
    platform::AppendFile file_;
    bool failing_ = false;
};
#endif

}  // namespace core
