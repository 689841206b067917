// Valve's KeyValues text, as SteamCMD prints app information and writes its
// app manifests: "key" "value" pairs and "key" { ... } blocks, quoted or bare
// tokens, \n \t \\ \" escapes in quoted ones, and // comments.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct KeyValue {
    std::string key;
    std::string value;               // a plain pair's value
    std::vector<KeyValue> children;  // a block's pairs, in file order
    bool block = false;

    // The first child of that key; keys compare without regard to ASCII case,
    // as Steam's own reader does.
    const KeyValue* find(std::string_view child_key) const;
    // Child of child of ...; nullptr when any step is missing.
    const KeyValue* find_path(std::initializer_list<std::string_view> keys) const;

    friend bool operator==(const KeyValue&, const KeyValue&) = default;
};

struct KeyValuesError {
    std::size_t line = 0;  // 1-based
    std::string message;   // in the tool's own words
};

struct KeyValuesResult {
    std::vector<KeyValue> pairs;  // top-level pairs
    std::optional<KeyValuesError> error;
};

// Nested deeper than this is refused rather than risking the stack.
inline constexpr std::size_t KEY_VALUES_MAX_DEPTH = 128;

// The whole text as a list of pairs.
KeyValuesResult parse_key_values(std::string_view text);

// The first block named key that starts a line of text, read up to its
// closing brace; whatever surrounds it (SteamCMD's own lines) is ignored.
std::optional<KeyValue> find_key_values_block(std::string_view text, std::string_view key);

}  // namespace server
