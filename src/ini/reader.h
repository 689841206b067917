// Reads the current value of every catalogue key out of an ini working copy.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/paths.h"
#include "ini/catalogue.h"
#include "platform/result.h"

namespace ini {

// "true"/"false" in any letter case, a decimal number (always a double), or
// the value text as it stands (possibly empty).
using IniValue = std::variant<bool, double, std::string>;

// Catalogue key to value; a key the file does not give has no entry.
// Transparent comparison: look up with a std::string_view key.
using IniValues = std::map<std::string, IniValue, std::less<>>;

// Catalogue key to its value's text as the file spells it, trimmed ("False").
using IniTexts = std::map<std::string, std::string, std::less<>>;

// The values of the catalogue's keys in UTF-8 text: for each key the first
// line whose text before its first "=", trimmed, is exactly the key and that
// has anything after that "=". One pass over the lines; a byte-order mark at
// the start is skipped. With texts given, each value's text goes there too.
IniValues read_values(std::string_view text, Catalogue catalogue, IniTexts* texts = nullptr);

// The working copies of the paths table. A missing file, one that cannot be read
// and one that is not valid UTF-8 all give the empty map: every row then
// starts from its default. Windows only.
IniValues parse_game_ini(const core::AppPaths& paths);
IniValues parse_game_user_settings(const core::AppPaths& paths);

// A working copy as read: absent (no bytes, no values) or its bytes and values.
struct WorkingCopy {
    bool present = false;
    std::string bytes;
    IniValues values;
    IniTexts texts;
};
using WorkingCopyRead = platform::Result<WorkingCopy>;
// One read of a working copy that says what went wrong: a file that is there
// but cannot be read fails with the system's error, one that is not UTF-8
// with a failure of our own (code 0) that says so.
WorkingCopyRead read_working_copy_checked(const std::string& path, Catalogue catalogue);

}  // namespace ini
