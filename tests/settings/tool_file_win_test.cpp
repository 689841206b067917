// Each part that keeps a member of utils\quorvane.json can save it before the
// utils folder exists (a folder freshly unpacked without it).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../helpers/test_support.h"
#include "core/paths.h"
#include "platform/files.h"
#include "settings/console_history.h"
#include "settings/hosting_settings_file.h"
#include "settings/launch_extras.h"
#include "settings/tool_file.h"

namespace {

using namespace quorvane_test;

// Saves each part into a folder of its own and reads it back through the common loader. The cases
// pair a save function with a check on the loaded result, so one loop serves parts with different
// types. A new part that saves to the same file needs a case here.
TEST(ToolFileWin, EachPartSavesIntoAFolderWithoutUtils) {
    struct Case {
        const char* what;
        std::function<platform::Result<void>(const core::AppPaths&)> save;
        std::function<bool(const settings::ToolFile&)> read_back;
    };
    const Case cases[] = {
        {"hosting", [](const core::AppPaths& p) { return settings::save_hosting_settings(p, {270, true, 7}); },
         [](const settings::ToolFile& f) { return f.hosting == settings::HostingSettings{270, true, 7}; }},
        {"launch extras",
         [](const core::AppPaths& p) { return settings::save_launch_extras(p, {"晨曦", "D:\\集群", ""}); },
         [](const settings::ToolFile& f) { return f.extras.cluster_dir == "D:\\集群"; }},
        {"console history", [](const core::AppPaths& p) { return settings::save_console_history(p, {"SaveWorld"}); },
         [](const settings::ToolFile& f) { return f.console_history == std::vector<std::string>{"SaveWorld"}; }},
    };
    for (const auto& c : cases) {
        // A new root for each case, since a utils folder made by one save would hide that the next
        // part can't make it.
        TempDir root;
        // The test creates neither this subfolder nor utils in it, so saving has to work with both
        // missing.
        const core::AppPaths paths = core::make_paths(root.path() + "\\新 服务器");
        const auto saved = c.save(paths);
        ASSERT_TRUE(saved.ok()) << c.what << ": " << saved.error().text;
        EXPECT_TRUE(c.read_back(settings::load_tool_file(paths))) << c.what;
    }
}

}  // namespace
