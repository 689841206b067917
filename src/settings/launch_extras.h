// The cluster fields and extra arguments of the first tab, kept in
// utils\quorvane.json under "launch", beside whatever else that file holds:
// {"cluster_id": "", "cluster_dir": "", "extra_args": ""}.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/paths.h"
#include "core/launcher_config.h"
#include "platform/result.h"

namespace settings {

inline constexpr std::string_view LAUNCH_KEY = "launch";

// Lenient: a broken file, a missing member or one of the wrong kind is empty.
core::LaunchExtras launch_extras_from_file_text(std::string_view text);
// The file with the fields put in and every other member kept; none when the
// old text is not a JSON object (it is not overwritten then). Empty old text
// is a new file.
std::optional<std::string> file_text_with_launch_extras(std::string_view old_text, const core::LaunchExtras& extras);

#ifdef _WIN32
// No file, or one that cannot be read: empty fields.
core::LaunchExtras load_launch_extras(const core::AppPaths& paths);
// Keeps the file's other members. A failure's text names the file.
platform::Result<void> save_launch_extras(const core::AppPaths& paths, const core::LaunchExtras& extras);
#endif

}  // namespace settings
