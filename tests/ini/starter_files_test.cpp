// The release ships starter working copies; every key the editor offers must
// stand in them at its default, so the first save rewrites and mirrors them.
#include "ini/catalogue.h"
#include "ini/reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps CR LF as it stands on Windows, which the check of the breaks relies on. A file
// that can't be opened gives an empty string, which the caller has to test for.
std::string read_package_file(const std::string& name) {
    std::ifstream in(std::string(QUORVANE_SOURCE_DIR) + "/package/utils/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines of the form key=value, counted per key.
std::map<std::string, int> key_lines(const std::string& text) {
    std::map<std::string, int> counts;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        // A line with "=" has at least one character, so line[0] is valid. The key is taken
        // without trimming: a line with blanks before the key is counted under another name and
        // fails the check for exactly one.
        if (eq != std::string::npos && line[0] != ';' && line[0] != '[') ++counts[line.substr(0, eq)];
    }
    return counts;
}

void expect_every_key_at_its_default(const char* file, ini::Catalogue catalogue) {
    const std::string text = read_package_file(file);
    ASSERT_FALSE(text.empty()) << file;
    // Compares the first CR LF with the first LF: if the LF is at position 40, the pair must start
    // at 39. A first line that ends in a bare LF fails.
    EXPECT_EQ(text.find("\r\n"), text.find('\n') - 1) << file << " uses CR LF";
    const auto values = ini::read_values(text, catalogue);
    // read_values keeps only the first line of a key, so a second count over the raw lines is
    // needed to notice duplicates.
    const auto counts = key_lines(text);
    for (const auto& section : catalogue) {
        for (const auto& option : section.options) {
            const std::string key(option.key);
            EXPECT_EQ(counts.count(key) ? counts.at(key) : 0, 1) << file << ": " << key;
            const auto it = values.find(key);
            // ASSERT stops here for a missing key, because the comparisons below dereference the
            // iterator.
            ASSERT_NE(it, values.end()) << file << ": " << key;
            // A default holds either a bool or a double. The type is compared along with the
            // value, so a starter line with 1 does not pass for a default of true.
            if (const bool* b = std::get_if<bool>(&option.default_val)) {
                EXPECT_EQ(it->second, ini::IniValue(*b)) << key;
            } else {
                EXPECT_EQ(it->second, ini::IniValue(std::get<double>(option.default_val))) << key;
            }
        }
    }
}

TEST(StarterFiles, GameIniHoldsEveryOfferedKeyOnceAtItsDefault) {
    expect_every_key_at_its_default("Game.ini", ini::GAME_CONFIG_OPTIONS);
}

TEST(StarterFiles, GameUserSettingsHoldsEveryOfferedKeyOnceAtItsDefault) {
    expect_every_key_at_its_default("GameUserSettings.ini", ini::GAME_USER_SETTINGS_OPTIONS);
}

TEST(StarterFiles, PlayerLimitStandsUnderTheGameSessionHeader) {
    const std::string text = read_package_file("GameUserSettings.ini");
    // The search includes the CR LF, so the bracketed name only matches where it ends its line.
    const auto header = text.find("[/Script/Engine.GameSession]\r\n");
    ASSERT_NE(header, std::string::npos);
    EXPECT_GT(text.find("MaxPlayers=70"), header);
}

}  // namespace
