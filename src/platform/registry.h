// Text values under HKEY_CURRENT_USER: what the tool keeps of the user's
// Windows settings (the programs started at login).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// A REG_SZ (or unexpanded REG_EXPAND_SZ) value of the key; nothing when the
// key or the value is not there. A value of another type fails with
// ERROR_UNSUPPORTED_TYPE.
Result<std::optional<std::string>> read_user_text(std::string_view key, std::string_view name);
// Writes it as REG_SZ, making the key if need be.
Result<void> write_user_text(std::string_view key, std::string_view name, std::string_view value);
// An absent value (or key) is fine.
Result<void> delete_user_value(std::string_view key, std::string_view name);

}  // namespace platform
