// The one-pass reader against a key-by-key search of every line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "ini/catalogue.h"
#include "ini/number_text.h"
#include "ini/reader.h"

using namespace quorvane_fuzz;

namespace {

ini::IniValue typed(const std::string& v) {
    std::string lower = v;
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "true") return true;
    if (lower == "false") return false;
    if (auto n = ini::reads_as_number(v)) return *n;
    return v;
}

ini::IniValues key_by_key(const std::vector<Line>& lines, ini::Catalogue catalogue) {
    ini::IniValues out;
    for (const auto& section : catalogue) {
        for (const auto& option : section.options) {
            for (const auto& line : lines) {
                std::string key;
                if (!key_of(line.text, key) || key != option.key) continue;
                const auto eq = line.text.find('=');
                if (eq + 1 >= line.text.size()) continue;
                const std::string value(platform::trim_unicode_space(std::string_view(line.text).substr(eq + 1)));
                out.emplace(std::string(option.key), typed(value));
                break;
            }
        }
    }
    return out;
}

// Equal, with a not-a-number never arising and -0.0 told from 0.0 by ==
// being enough: both readings produce the same bits.
bool same(const ini::IniValues& a, const ini::IniValues& b) { return a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = split_lines(text);
    for (ini::Catalogue c : {ini::GAME_CONFIG_OPTIONS, ini::GAME_USER_SETTINGS_OPTIONS}) {
        const auto fast = ini::read_values(text, c);
        check(same(fast, key_by_key(lines, c)), "reader differs from the key-by-key search");
    }
    return 0;
}
