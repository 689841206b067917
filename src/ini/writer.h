// Writes a key-to-value map into an ini working copy, line by line in place,
// and mirrors the whole file into the server's configuration folder.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "ini/number_text.h"
#include "platform/result.h"

namespace ini {

// A whole number of any size, a double, or a text written unchanged (texts
// come from single-line entries: a line break in one would add a line).
using ConfigValue = std::variant<WholeNumber, double, std::string>;

// Looked up by key only. Transparent comparison: find() takes a string_view.
using ConfigDict = std::map<std::string, ConfigValue, std::less<>>;

// The text a value is written as.
std::string value_text(const ConfigValue& v);

struct RewriteResult {
    std::string text;      // every line break CR LF
    long long count = 0;   // lines rewritten
};

// Every line whose key (text before its first "=", trimmed) is in the map
// becomes its leading white space, the key, "=" and the value text, ended by
// CR LF; every other line is kept as it is, its line break made CR LF. A last
// line without a break keeps having none unless it is rewritten. No line is
// ever added. Line breaks read: CR LF, LF, CR.
RewriteResult rewrite_lines(std::string_view text, const ConfigDict& values);

// A save whose working copy was written: the count of its rewritten lines,
// and whether its server copy was written too (when not, why).
struct Saved {
    long long count = 0;
    platform::Result<void> server_copy;
};
using SaveResult = platform::Result<Saved>;

// The save as one number: the count of rewritten lines; 0 when the save
// failed; -1 when another program holds the working copy or access to it
// was denied.
long long save_count(const SaveResult& result);

// Save into the working copy and mirror it, logging each step. Windows only.
SaveResult save_all_game_ini(const ConfigDict& config_dict);
SaveResult save_all_game_user_settings(const ConfigDict& config_dict);

}  // namespace ini
