// Writes a key-to-value map into an ini working copy, line by line in place,
// and mirrors the whole file into the server's configuration folder.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/log.h"
#include "core/paths.h"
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
    long long added = 0;   // lines added for keys the text lacked
};

// Keys of the map that the text may lack, and the section they belong in
// ("/script/shootergame.shootergamemode", without brackets; letter case
// does not count in a header).
struct KeysToAdd {
    std::string_view section;
    std::vector<std::string> keys;
};

// Every line whose key (text before its first "=", trimmed) is in the map
// becomes its leading white space, the key, "=" and the value text, ended by
// CR LF; every other line is kept as it is, its line break made CR LF. A last
// line without a break keeps having none unless it is rewritten. Line breaks
// read: CR LF, LF, CR. A byte-order mark at the start stays and is not part
// of the first line's key.
// Each key of `add` that no line holds is added as "key=value" after the last
// line that is not blank in the first section of that name, or, with no such
// section, at the end under a new header. No other line is ever added.
RewriteResult rewrite_lines(std::string_view text, const ConfigDict& values, const KeysToAdd& add = {});

// A save whose working copy was written: the count of its rewritten lines,
// and whether its server copy was written too (when not, why).
struct Saved {
    long long count = 0;
    platform::Result<void> server_copy;
    long long added = 0;  // keys the working copy lacked, added
};
using SaveResult = platform::Result<Saved>;

// The save as one number: the count of lines rewritten or added; 0 when the
// save failed; -1 when another program holds the working copy or access to
// it was denied.
long long save_count(const SaveResult& result);

// Save into the working copy and mirror it, logging each step. Windows only.
SaveResult save_all_game_ini(const core::AppPaths& paths, const core::Log& log, const ConfigDict& config_dict);
SaveResult save_all_game_user_settings(const core::AppPaths& paths, const core::Log& log,
                                       const ConfigDict& config_dict);

}  // namespace ini
