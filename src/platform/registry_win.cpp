/*
 * Reads, writes and deletes text values below HKEY_CURRENT_USER, converting between the callers'
 * UTF-8 and the wide strings the Windows calls take. The functions share no state: a handle or
 * buffer lives for one call only. A missing key or value is an ordinary outcome when reading or
 * deleting; other failing status codes come back through system_error.
 */
#include "platform/registry.h"

#include <windows.h>

#include "platform/text.h"

#include <algorithm>

namespace platform {

Result<std::optional<std::string>> read_user_text(std::string_view key, std::string_view name) {
    const std::wstring k = to_wide(key);
    const std::wstring n = to_wide(name);
    // RRF_NOEXPAND hands back references such as %PATH% as they are written, so a value can be
    // read and written again without freezing its variables.
    constexpr DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    for (;;) {
        DWORD bytes = 0;
        LSTATUS s = RegGetValueW(HKEY_CURRENT_USER, k.c_str(), n.c_str(), flags, nullptr, nullptr, &bytes);
        if (s == ERROR_FILE_NOT_FOUND) return std::optional<std::string>();
        if (s != ERROR_SUCCESS) return system_error(static_cast<unsigned long>(s));
        // The size is in bytes: "abc" with its terminator reports 8, which makes 4 + 1 = 5
        // characters of room.
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        s = RegGetValueW(HKEY_CURRENT_USER, k.c_str(), n.c_str(), flags, nullptr, value.data(), &bytes);
        if (s == ERROR_MORE_DATA) continue;  // it grew meanwhile
        if (s == ERROR_FILE_NOT_FOUND) return std::optional<std::string>();
        if (s != ERROR_SUCCESS) return system_error(static_cast<unsigned long>(s));
        // The text ends at its first terminator, as the system reads it: a
        // value may hold more bytes after it than its text.
        value.resize(std::min<std::size_t>(value.find(L'\0'), bytes / sizeof(wchar_t)));
        return std::optional<std::string>(to_utf8(value));
    }
}

Result<void> write_user_text(std::string_view key, std::string_view name, std::string_view value) {
    HKEY h = nullptr;
    LSTATUS s = RegCreateKeyExW(HKEY_CURRENT_USER, to_wide(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h,
                                nullptr);
    if (s != ERROR_SUCCESS) return system_error(static_cast<unsigned long>(s));
    const std::wstring v = to_wide(value);
    // The size passed must cover the terminator as well: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    s = RegSetValueExW(h, to_wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                       static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
    // Closed before the status is looked at, so a failed write gives the handle back too.
    RegCloseKey(h);
    if (s != ERROR_SUCCESS) return system_error(static_cast<unsigned long>(s));
    return {};
}

Result<void> delete_user_value(std::string_view key, std::string_view name) {
    const LSTATUS s = RegDeleteKeyValueW(HKEY_CURRENT_USER, to_wide(key).c_str(), to_wide(name).c_str());
    if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return system_error(static_cast<unsigned long>(s));
    return {};
}

}  // namespace platform
