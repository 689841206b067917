// A server owner's Game.ini grown large, for the ini and save benchmarks:
// sections, comments, blank lines, many keys the editor doesn't offer (mod
// settings), and every catalogue key a few times, spread over the whole file,
// the last copies near its end. 200,000 CR LF lines, about 10 MB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ini/catalogue.h"

namespace bench {

// The first line is the given section header; the same text every call.
inline std::string big_ini_text(std::string_view first_section) {
    std::vector<std::string_view> keys;
    for (ini::Catalogue c : {ini::GAME_CONFIG_OPTIONS, ini::GAME_USER_SETTINGS_OPTIONS})
        for (const auto& s : c)
            for (const auto& o : s.options) keys.push_back(o.key);

    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    const std::size_t lines = 200000;
    std::string text;
    text.reserve(10'500'000);
    std::size_t catalogue_line = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        const auto r = next() % 1000;
        if (i == 0) {
            text.append(first_section).append("\r\n");
        } else if (i % 5000 == 0) {
            text += "[/Script/ShooterGame.ShooterGameMode_Section" + std::to_string(i / 5000) + "]\r\n";
        } else if (r < 40) {
            text += "; a comment written by hand, kept as it is " + std::to_string(r) + "\r\n";
        } else if (r < 60) {
            text += "\r\n";
        } else if (r < 62 || (lines - i) <= keys.size()) {
            text += std::string(keys[catalogue_line++ % keys.size()]) + "=" + std::to_string(next() % 100) + ".5\r\n";
        } else {
            text += "ModSetting_" + std::to_string(next() % 100000) + "_Multiplier=(Value=" +
                    std::to_string(next() % 1000) + ",Other=abc)\r\n";
        }
    }
    return text;
}

}  // namespace bench
