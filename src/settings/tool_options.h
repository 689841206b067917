// The tool's own options that are not launcher settings, in
// utils\quorvane.json, so config.json keeps its fixed layout. Read leniently:
// an unusable file or member gives the default. Members this version does
// not know are kept as they were when the file is written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/paths.h"
#include "platform/result.h"

namespace settings {

struct ToolOptions {
    // "服务器意外退出时自动重启"
    bool auto_restart_on_crash = false;
    // "打开工具时自动启动服务器"
    bool auto_start_server = false;
    // Every member of the file as read, the unknown ones included.
    nlohmann::json members = nlohmann::json::object();
};

ToolOptions parse_tool_options(std::string_view bytes);
// Pretty-printed JSON with CR LF line breaks; the known members as the record
// holds them, every other member as it was read.
std::string tool_options_text(const ToolOptions& options);

#ifdef _WIN32
// utils\quorvane.json beside config.json.
std::string tool_options_file(const core::AppPaths& paths);
// Replaces the file atomically with what `with_change` makes of its text
// (empty when there is no file or utils folder yet; the folder is then made).
// with_change gives nullopt for a text it must not overwrite (not JSON).
platform::Result<void> rewrite_tool_file(const core::AppPaths& paths,
                                         const std::function<std::optional<std::string>(std::string_view)>& with_change);
// Writes the options atomically; on failure tells the user and keeps the
// old file.
void save_tool_options(const core::AppPaths& paths, ToolOptions& options);
#endif

}  // namespace settings
