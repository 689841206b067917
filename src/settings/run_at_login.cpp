/*
 * Builds, takes apart and compares the text of a login start-up value, without touching the
 * registry. program_of_run_value gets back the path that run_value_for put in quotes.
 */
#include "settings/run_at_login.h"

#include "core/unicode_case.h"

namespace settings {

std::string run_value_for(std::string_view exe) {
    std::string value;
    value.reserve(exe.size() + 2);
    value += '"';
    value += exe;
    value += '"';
    return value;
}

std::string program_of_run_value(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    if (value.starts_with('"')) {
        value.remove_prefix(1);
        // With no closing quote, find gives npos and the rest of the text is taken.
        return std::string(value.substr(0, value.find('"')));
    }
    // Unquoted, a path with blanks still starts the program up to its ".exe",
    // as the system's search through the blanks would find it.
    const std::string lower = core::to_lower_unicode(value);
    // An ".exe" inside a name is passed over: C:\a.exe.d\b.exe -x gives C:\a.exe.d\b.exe.
    for (std::size_t at = lower.find(".exe"); at != std::string::npos; at = lower.find(".exe", at + 1)) {
        const std::size_t end = at + 4;
        if (end == lower.size() || lower[end] == ' ' || lower[end] == '\t') return std::string(value.substr(0, end));
    }
    return std::string(value.substr(0, value.find_first_of(" \t")));
}

bool same_path_text(std::string_view a, std::string_view b) {
    auto norm = [](std::string_view p) {
        std::string s = core::to_lower_unicode(p);
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    };
    // An empty path matches nothing, not even another empty one.
    return !a.empty() && norm(a) == norm(b);
}

}  // namespace settings
