/*
 * Decides which backup folders are old enough to go, and turns byte counts and progress into
 * display text. It works on names and numbers alone: backups_to_remove returns a list and deletes
 * nothing. The name test guards that list, so a folder with another kind of name is never in it,
 * and the sort relies on the same test for its fixed 19-character prefix.
 */
#include "server/world_backup.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "core/backups.h"

namespace server {
namespace {

// False for empty text, which makes a name ending in a bare "_" fail below.
bool digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// decimals must be 1 or 2.
std::string one_decimal(std::uint64_t scaled_by_100, int decimals) {
    // scaled_by_100 is the value times 100, rounded.
    std::uint64_t whole = scaled_by_100 / 100;
    std::uint64_t frac = scaled_by_100 % 100;
    if (decimals == 1) {
        frac = (frac + 5) / 10;
        // The carry: 1999 gives whole 19 and frac 99, which rounds to 10 tenths, so the text is
        // 20.0 and not 19.10.
        if (frac == 10) {
            ++whole;
            frac = 0;
        }
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, whole);
    std::string out(buf, r.ptr);
    out += '.';
    // Keeps the leading zero of the hundredths: 105 becomes 1.05.
    if (decimals == 2) out += static_cast<char>('0' + frac / 10);
    out += static_cast<char>('0' + (decimals == 2 ? frac % 10 : frac));
    return out;
}

}  // namespace

std::string backup_folder_name(const platform::LocalTime& t) {
    return core::backup_stamp(t);
}

bool is_backup_folder_name(std::string_view name) {
    // yyyy-MM-dd_HH-mm-ss is 19 characters.
    if (name.size() < 19) return false;
    const std::string_view base = name.substr(0, 19);
    static constexpr std::string_view shape = "dddd-dd-dd_dd-dd-dd";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // Tests the shape, not the calendar: month 99 passes.
        if (shape[i] == 'd' ? !(base[i] >= '0' && base[i] <= '9') : base[i] != shape[i]) return false;
    }
    const std::string_view rest = name.substr(19);
    return rest.empty() || (rest.front() == '_' && digits(rest.substr(1)));
}

std::vector<std::string> backups_to_remove(std::vector<std::string> names, int keep) {
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !is_backup_folder_name(n); }),
                names.end());
    // The name is the time, so its order is the age; a "_N" one of the same
    // second is the later one.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string_view sa(a), sb(b);
        if (sa.substr(0, 19) != sb.substr(0, 19)) return sa.substr(0, 19) < sb.substr(0, 19);
        // Length before text, so "_2" sorts ahead of "_10" and the name without a suffix comes
        // first.
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    // A negative keep counts as 0, which returns all the backup names.
    const std::size_t k = keep < 0 ? 0 : static_cast<std::size_t>(keep);
    if (names.size() <= k) return {};
    // The oldest are in front, so cutting k from the back spares the newest: of 5 names with keep
    // 3, the first 2 remain.
    names.resize(names.size() - k);
    return names;
}

std::vector<std::string> backups_to_remove(std::vector<std::string> names, int keep, std::string_view spare) {
    std::vector<std::string> out = backups_to_remove(std::move(names), keep);
    // Taken out after the choice, with no other name in its place: if spare is one of 2 chosen,
    // only 1 is removed.
    std::erase(out, spare);
    return out;
}

std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
    auto scaled = [](std::uint64_t b, std::uint64_t unit) {
        // Times 100, rounded, without overflowing for any real size.
        return (b / unit) * 100 + ((b % unit) * 100 + unit / 2) / unit;
    };
    if (bytes < KB) {
        // Below 1024 there are at most four digits, so the conversion cannot run out of room.
        char buf[8];
        const auto r = std::to_chars(buf, buf + sizeof buf, bytes);
        return std::string(buf, r.ptr) + " B";
    }
    // For 1536 bytes scaled gives 100 + 50 = 150, shown as 1.5 KB.
    if (bytes < MB) return one_decimal(scaled(bytes, KB), 1) + " KB";
    if (bytes < GB) return one_decimal(scaled(bytes, MB), 1) + " MB";
    return one_decimal(scaled(bytes, GB), 2) + " GB";
}

int percent_of(std::uint64_t done, std::uint64_t total) {
    // An empty total counts as finished, which also keeps zero out of the divisions below.
    if (total == 0 || done >= total) return 100;
    // Divided first for sizes where times 100 would overflow.
    if (total > UINT64_MAX / 100) return static_cast<int>(done / (total / 100));
    // Rounds down: 199 of 200 is 19900 / 200 = 99, so this line cannot give 100 early.
    return static_cast<int>((done * 100) / total);
}

}  // namespace server
