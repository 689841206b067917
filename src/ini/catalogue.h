// The two option catalogues: which ini keys the settings editor offers, in
// which order, under which Chinese labels and defaults. Fixed data.
#pragma once

#include <span>
#include <string_view>
#include <variant>

namespace ini {

// A boolean default makes an on/off row, a number a numeric row. Whole
// defaults are held as doubles too: 15 and 15.0 are the same default.
using Default = std::variant<bool, double>;

struct Option {
    std::string_view key;    // compared exactly, letter case and blanks included
    std::string_view label;  // UTF-8
    Default default_val;
};

struct Section {
    std::string_view title;  // UTF-8
    std::span<const Option> options;
};

// Sections in display order, options in row order. A key may stand in two
// sections; the later row decides what is saved.
using Catalogue = std::span<const Section>;

// Constant-initialised: safe to use from any other static initialiser.
extern const Catalogue GAME_CONFIG_OPTIONS;         // Game.ini
extern const Catalogue GAME_USER_SETTINGS_OPTIONS;  // GameUserSettings.ini

}  // namespace ini
