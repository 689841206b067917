/*
 * Names and formats daily log files and picks out those old enough to delete. Everything here
 * works on values handed in, without touching the disk or the clock. Names are written from a date
 * and later read back into a day number, so the age of a log is a plain subtraction that holds
 * across months and years. The writing and the reading must therefore agree on the form of the
 * name.
 */
#include "core/day_log.h"

#include <charconv>

namespace core {
namespace {

std::string digits(int n, int width) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long day_number(int y, int m, int d) {
    // January and February count as the end of the year before, which puts the leap day last and
    // keeps it from shifting the months after it.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down first to land in the right
    // block of 400 years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days; the last constant moves day 0 to 1970-01-01.
    return era * 146097 + doe - 719468;
}

std::optional<int> number(std::string_view text) {
    int n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text has to be consumed, so "1x" is no number.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

// The day of a name of the form quorvane-yyyy-MM-dd.log (letter case aside).
std::optional<long long> day_of_name(std::string_view name) {
    constexpr std::string_view prefix = "quorvane-";
    constexpr std::string_view suffix = ".log";
    // The exact length makes the fixed offsets below valid for any name that gets past this line.
    if (name.size() != prefix.size() + 10 + suffix.size()) return std::nullopt;
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    if (lower(name.substr(0, prefix.size())) != prefix || lower(name.substr(name.size() - suffix.size())) != suffix)
        return std::nullopt;
    const std::string_view date = name.substr(prefix.size(), 10);
    if (date[4] != '-' || date[7] != '-') return std::nullopt;
    const auto y = number(date.substr(0, 4));
    const auto m = number(date.substr(5, 2));
    const auto d = number(date.substr(8, 2));
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    return day_number(*y, *m, *d);
}

}  // namespace

std::string day_log_dir(const AppPaths& paths) { return join_path(parent_path(paths.CONFIG_FILE), "logs"); }

std::string day_log_name(const platform::LocalTime& t) {
    return "quorvane-" + digits(t.year, 4) + "-" + digits(t.month, 2) + "-" + digits(t.day, 2) + ".log";
}

// An empty text still gives one stamped line, and a text ending in a line break gives a last line
// with the stamp alone. Existing CR LF breaks are not doubled, because the CR is dropped before
// the new ending is added.
std::string day_log_text(const platform::LocalTime& t, std::string_view text) {
    const std::string stamp = digits(t.hour, 2) + ":" + digits(t.minute, 2) + ":" + digits(t.second, 2) + " ";
    std::string out;
    for (;;) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out += stamp;
        out += line;
        out += "\r\n";
        if (end == std::string_view::npos) return out;
        text.remove_prefix(end + 1);
    }
}

std::vector<std::string> expired_day_logs(const std::vector<std::string>& names, const platform::LocalTime& today,
                                          int kept) {
    const long long now = day_number(today.year, today.month, today.day);
    std::vector<std::string> out;
    for (const auto& name : names)
        if (const auto day = day_of_name(name); day && now - *day >= kept) out.push_back(name);
    return out;
}

}  // namespace core
