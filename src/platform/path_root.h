// The root at the start of a Windows path, for narrow (UTF-8) and wide text
// alike: "D:\", "\\server\share\", "\\?\D:\" and "\\?\UNC\server\share\" are
// roots that climbing never leaves.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

template <class Char>
constexpr bool is_path_separator(Char c) {
    return c == Char('\\') || c == Char('/');
}

// Length of the root at the start of the path, its separator included when
// the path has one there; 0 when the path does not begin with a root.
template <class Char>
constexpr std::size_t path_root_length(std::basic_string_view<Char> p) {
    const auto drive = [&](std::size_t at) -> std::size_t {
        if (p.size() < at + 2 || p[at + 1] != Char(':')) return 0;
        const Char c = p[at];
        if (!((c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z')))) return 0;
        return p.size() > at + 2 && is_path_separator(p[at + 2]) ? at + 3 : at + 2;
    };
    // A server name and a share name, each non-empty, from position at.
    const auto share = [&](std::size_t at) -> std::size_t {
        std::size_t i = at;
        while (i < p.size() && !is_path_separator(p[i])) ++i;
        if (i == at || i >= p.size()) return 0;
        const std::size_t share_start = ++i;
        while (i < p.size() && !is_path_separator(p[i])) ++i;
        if (i == share_start) return 0;
        return i < p.size() ? i + 1 : i;
    };
    if (p.size() >= 4 && p[0] == Char('\\') && p[1] == Char('\\') && p[2] == Char('?') &&
        p[3] == Char('\\')) {
        if (const std::size_t n = drive(4)) return n;
        if (p.size() >= 8 && (p[4] == Char('U') || p[4] == Char('u')) &&
            (p[5] == Char('N') || p[5] == Char('n')) && (p[6] == Char('C') || p[6] == Char('c')) &&
            p[7] == Char('\\'))
            return share(8);
        return 0;
    }
    if (p.size() >= 2 && is_path_separator(p[0]) && is_path_separator(p[1])) return share(2);
    return drive(0);
}

// The form of a full path that the file functions take at any length, past
// the old limit of 260 characters: "\\?\" before a drive path, "\\?\UNC\"
// in place of the "\\" of a share. A path already in that form, a relative
// path or a device path ("\\.\") is returned as it is. The path must be
// full and normalised (as GetFullPathNameW gives it): the system takes the
// long form literally.
template <class Char>
std::basic_string<Char> long_path_form(std::basic_string_view<Char> full) {
    std::basic_string<Char> out;
    const bool drive = full.size() >= 3 && full[1] == Char(':') && is_path_separator(full[2]) &&
                       path_root_length(full) == 3;
    const bool share = full.size() >= 2 && is_path_separator(full[0]) && is_path_separator(full[1]) &&
                       full.size() > 2 && full[2] != Char('?') && full[2] != Char('.') &&
                       path_root_length(full) != 0;
    if (drive) {
        for (const char c : {'\\', '\\', '?', '\\'}) out += Char(c);
        out.append(full);
    } else if (share) {
        for (const char c : {'\\', '\\', '?', '\\', 'U', 'N', 'C', '\\'}) out += Char(c);
        out.append(full.substr(2));
    } else {
        out.assign(full);
    }
    return out;
}

// The path as the user knows it, without the "\\?\" or "\\?\UNC\" of its
// long form.
template <class Char>
std::basic_string<Char> ordinary_path_form(std::basic_string_view<Char> path) {
    const auto starts = [&](std::string_view prefix) {
        if (path.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const Char c = path[i];
            const Char lower = (c >= Char('A') && c <= Char('Z')) ? Char(c - Char('A') + Char('a')) : c;
            if (lower != Char(prefix[i])) return false;
        }
        return true;
    };
    std::basic_string<Char> out;
    if (starts("\\\\?\\unc\\")) {
        out += Char('\\');
        out += Char('\\');
        out.append(path.substr(8));
    } else if (starts("\\\\?\\") && path_root_length(path.substr(4)) != 0) {
        out.assign(path.substr(4));
    } else {
        out.assign(path);
    }
    return out;
}

}  // namespace platform
