/*
 * Converts the hosting settings between a struct, a JSON object and the text of the whole tool
 * file. Reading goes through hosting_from_file_text into hosting_from_json; writing goes through
 * hosting_to_json into file_text_with_hosting. The restart time is a count of minutes in memory
 * and "HH:MM" text in the file.
 */
#include "settings/hosting_settings.h"

#include <charconv>

#include "settings/tool_file_text.h"

namespace settings {
namespace {

constexpr int KEEP_MIN = 1;
constexpr int KEEP_MAX = 1000;

std::optional<int> two_digits(std::string_view s, int max) {
    if (s.empty() || s.size() > 2) return std::nullopt;
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars accepts a minus sign, so "-5" has to be turned down by value. The pointer test
    // turns down "4x", where only the 4 was read.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < 0 || v > max) return std::nullopt;
    return v;
}

}  // namespace

nlohmann::json hosting_to_json(const HostingSettings& s) {
    nlohmann::json j = nlohmann::json::object();
    // No restart is written as an explicit null, which hosting_from_json passes over because it is
    // not a string.
    j["daily_restart"] = s.daily_restart ? nlohmann::json(clock_time_text(*s.daily_restart)) : nlohmann::json();
    j["auto_update"] = s.auto_update;
    j["keep_backups"] = s.keep_backups;
    return j;
}

HostingSettings hosting_from_json(const nlohmann::json& j) {
    HostingSettings s;
    if (!j.is_object()) return s;
    if (auto it = j.find("daily_restart"); it != j.end() && it->is_string())
        s.daily_restart = parse_clock_time(it->get<std::string>());
    if (auto it = j.find("auto_update"); it != j.end() && it->is_boolean()) s.auto_update = it->get<bool>();
    if (auto it = j.find("keep_backups"); it != j.end() && it->is_number_integer()) {
        // A count out of range leaves the default of 20 and is not clamped. Checking before the
        // cast keeps the narrowing to int from changing the number.
        const auto n = it->get<long long>();
        if (n >= KEEP_MIN && n <= KEEP_MAX) s.keep_backups = static_cast<int>(n);
    }
    return s;
}

std::optional<int> parse_clock_time(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::size_t colon = text.find(':');
    std::size_t after = colon + 1;
    if (colon == std::string_view::npos) {
        colon = text.find("\xEF\xBC\x9A");  // U+FF1A
        // The full-width colon is three bytes long in UTF-8.
        after = colon + 3;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    const auto h = two_digits(text.substr(0, colon), 23);
    const std::string_view m_text = text.substr(after);
    // The hour may have one digit, the minutes need two: "4:30" gives 4 * 60 + 30 = 270, "4:3"
    // gives none.
    if (m_text.size() != 2) return std::nullopt;
    const auto m = two_digits(m_text, 59);
    if (!h || !m) return std::nullopt;
    return *h * 60 + *m;
}

// Expects 0 to 1439, the range parse_clock_time returns.
std::string clock_time_text(int minutes) {
    const int h = minutes / 60;
    const int m = minutes % 60;
    std::string out;
    out += static_cast<char>('0' + h / 10);
    out += static_cast<char>('0' + h % 10);
    out += ':';
    out += static_cast<char>('0' + m / 10);
    out += static_cast<char>('0' + m % 10);
    return out;
}

HostingSettings hosting_from_file_text(std::string_view text) {
    const auto doc = parse_tool_file(text);
    if (doc.is_discarded() || !doc.is_object()) return {};
    const auto it = doc.find(std::string(HOSTING_KEY));
    return it == doc.end() ? HostingSettings{} : hosting_from_json(*it);
}

std::optional<std::string> file_text_with_hosting(std::string_view old_text, const HostingSettings& s) {
    return tool_file_with_member(old_text, HOSTING_KEY, hosting_to_json(s));
}

}  // namespace settings
