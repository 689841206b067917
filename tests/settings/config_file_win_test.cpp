// The launcher settings file in a folder whose full path is longer than the
// system's old 260-character limit.
#include "settings/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../helpers/test_support.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace {

using namespace quorvane_test;

// Folders of 40 characters each until the path is longer than 300.
std::string long_folder(const TempDir& root) {
    std::string dir = root.path();
    for (int i = 0; dir.size() <= 300; ++i) dir += "\\长路径 long folder name for the limit " + std::to_string(i);
    return dir;
}

TEST(ConfigFileWin, SavedAndLoadedInAFolderBeyondTheOldPathLimit) {
    TempDir root;
    const std::string app_dir = long_folder(root);
    const core::AppPaths paths = core::make_paths(app_dir);
    ASSERT_GT(paths.CONFIG_FILE.size(), 300u);
    ASSERT_TRUE(platform::create_directories(app_dir + "\\utils").ok());

    std::vector<std::string> shown;
    const auto previous = platform::set_dialog_handler(
        [&](platform::DialogKind, const std::string&, const std::string& text) {
            shown.push_back(text);
            return true;
        });
    core::LauncherConfig config = core::DEFAULT_CONFIG;
    config.session_name = "长路径 服务器";
    settings::save_config(paths, core::Log{}, config);
    settings::save_config(paths, core::Log{}, config);  // and once more onto the file that is there now
    platform::set_dialog_handler(previous);

    EXPECT_EQ(shown, (std::vector<std::string>{"配置已保存", "配置已保存"}));
    std::string bytes;
    ASSERT_TRUE(read_whole(L"\\\\?\\" + w(paths.CONFIG_FILE), bytes));
    EXPECT_EQ(bytes, settings::config_file_text(config));
    EXPECT_EQ(settings::load_config(paths).session_name, "长路径 服务器");
    EXPECT_TRUE(platform::path_exists(paths.CONFIG_FILE));
}

}  // namespace
