#include "core/day_log.h"

#include <utility>

#include "platform/files.h"
#include "platform/log_files.h"

namespace core {

DayLog::DayLog(std::string dir, std::function<platform::LocalTime()> now)
    : dir_(std::move(dir)), now_(now ? std::move(now) : std::function<platform::LocalTime()>(platform::local_time_now)) {}

std::optional<std::string> DayLog::write(std::string_view line) {
    const platform::LocalTime t = now_();
    const std::string name = day_log_name(t);
    const std::string file = join_path(dir_, name);
    auto written = [&]() -> platform::Result<void> {
        if (name != day_ || !file_.is_open()) {
            file_.close();
            day_.clear();
            if (auto made = platform::create_directories(dir_); made.failed()) return made;
            // A new day: the days beyond those kept go. What will not go stays
            // until the next day; it hinders no line.
            if (const auto names = platform::list_files(dir_); names.ok())
                for (const auto& old : expired_day_logs(names.value(), t)) (void)platform::remove_file(join_path(dir_, old));
            auto opened = platform::AppendFile::open(file);
            if (opened.failed()) return opened.error();
            file_ = std::move(opened).value();
            day_ = name;
        }
        return file_.append(day_log_text(t, line));
    }();
    if (written.ok()) {
        failing_ = false;
        return std::nullopt;
    }
    // The folder and the file are tried again with the next line.
    file_.close();
    if (failing_) return std::nullopt;
    failing_ = true;
    return "无法写入日志文件 " + file + "：" + written.error().text;
}

}  // namespace core
