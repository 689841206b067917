// The one-pass reader against a key-by-key search of every line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_common.h"
#include "ini/catalogue.h"
#include "ini/reader.h"

using namespace quorvane_fuzz;

namespace {

// Builds the expected result for each of two catalogues by a slow search and compares it with what
// the reader returns. The input is split into lines and their keys found once, and both catalogue
// passes share that list. For each option the search takes the first line that settles it and
// turns its value into a bool, a number or text.
ini::IniValue typed(const std::string& v) {
    std::string lower = v;
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "true") return true;
    if (lower == "false") return false;
    // Reads the original text, not the lowered copy, so "1" becomes a number and "Yes" stays text
    // with its case kept.
    if (auto n = decimal_number(v)) return *n;
    return v;
}

struct KeyLine {
    bool has_key = false;
    std::string key;
    std::string_view text;
};

ini::IniValues key_by_key(const std::vector<KeyLine>& lines, ini::Catalogue catalogue) {
    ini::IniValues out;
    for (const auto& section : catalogue) {
        for (const auto& option : section.options) {
            for (const auto& line : lines) {
                if (!line.has_key || line.key != option.key) continue;
                const auto eq = line.text.find('=');
                // Nothing after '=' leaves the key open: for "Port=" eq is 4, 5 >= 5 holds, and a
                // later "Port=7" supplies the value. One blank after '=' is enough to end the
                // search.
                if (eq + 1 >= line.text.size()) continue;
                const std::string value(trim(line.text.substr(eq + 1)));
                out.emplace(std::string(option.key), typed(value));
                break;
            }
        }
    }
    return out;
}

// Doubles compared bit for bit: -0.0 is not 0.0 here.
bool same(const ini::IniValues& a, const ini::IniValues& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        // Equal types are required before values are compared, which also keeps std::get below
        // from throwing.
        if (i->first != j->first || i->second.index() != j->second.index()) return false;
        if (const double* x = std::get_if<double>(&i->second)) {
            if (std::memcmp(x, &std::get<double>(j->second), sizeof(double)) != 0) return false;
        } else if (i->second != j->second) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A byte-order mark at the start is no part of the first line.
    const std::string_view body = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
    const auto split = split_lines(body);
    std::vector<KeyLine> lines(split.size());
    for (std::size_t i = 0; i < split.size(); ++i) {
        // Only a view: split owns the characters and must outlive lines.
        lines[i].text = split[i].text;
        lines[i].has_key = key_of(split[i].text, lines[i].key);
    }
    for (ini::Catalogue c : {ini::GAME_CONFIG_OPTIONS, ini::GAME_USER_SETTINGS_OPTIONS}) {
        const auto fast = ini::read_values(text, c);
        check(same(fast, key_by_key(lines, c)), "reader differs from the key-by-key search");
    }
    return 0;
}
