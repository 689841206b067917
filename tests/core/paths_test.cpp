/*
 * Checks how the tool finds its own folder from the path of its program, and how the other paths
 * are built from that folder. get_app_dir_for looks for a config near the program and otherwise
 * climbs, parent_path defines where climbing ends, and make_paths joins fixed names to the result.
 * The cases cover drives, network shares and the long forms beginning with \\?\, because each has
 * a root of a different length. No disk is touched: paths are plain text, and existence is
 * answered from a set.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One layout: the files that exist, and the folder that must be chosen for the program at exe.
struct AppDirCase {
    const char* what;
    const char* exe;
    // Full paths of the files that exist; an empty set means that no config is found.
    std::set<std::string> present;
    const char* app_dir;
};

// A config in utils or directly beside the program makes the program's folder the answer. Without
// either, the answer is two levels above that folder: D:\srv\tools\bin gives D:\srv. Other files
// in utils do not count, and a climb that meets a root stays there, so D:\x gives D:\.
TEST(GetAppDir, ChoosesByWhichConfigExists) {
    const AppDirCase cases[] = {
        {"utils config beside the exe", R"(D:\srv\tools\bin\tool.exe)",
         {R"(D:\srv\tools\bin\utils\config.json)"}, R"(D:\srv\tools\bin)"},
        {"config directly beside the exe", R"(D:\srv\tools\bin\tool.exe)",
         {R"(D:\srv\tools\bin\config.json)"}, R"(D:\srv\tools\bin)"},
        {"neither: two levels up", R"(D:\srv\tools\bin\tool.exe)", {}, R"(D:\srv)"},
        {"own utils with other files is not consulted", R"(D:\srv\tools\bin\tool.exe)",
         {R"(D:\srv\tools\bin\utils\Game.ini)", R"(D:\srv\tools\bin\utils\app.ico)"}, R"(D:\srv)"},
        {"climb stops at the drive root", R"(D:\x\tool.exe)", {}, R"(D:\)"},
        {"exe in the drive root", R"(D:\tool.exe)", {}, R"(D:\)"},
        {"network share: the climb stops at the share", R"(\\server\share\x\tool.exe)", {},
         R"(\\server\share\)"},
        {"network share, exe in the share itself", R"(\\server\share\tool.exe)", {}, R"(\\server\share\)"},
        {"network share, deeper", R"(\\nas\游戏 共享\a\b\bin\tool.exe)", {}, R"(\\nas\游戏 共享\a)"},
        {"network share with utils config", R"(\\server\share\tool.exe)",
         {R"(\\server\share\utils\config.json)"}, R"(\\server\share\)"},
        {"long drive path: the climb stops at the drive", R"(\\?\C:\x\tool.exe)", {}, R"(\\?\C:\)"},
        {"long drive path, deeper", R"(\\?\C:\srv\tools\bin\tool.exe)", {}, R"(\\?\C:\srv)"},
        {"long share path: the climb stops at the share", R"(\\?\UNC\server\share\x\tool.exe)", {},
         R"(\\?\UNC\server\share\)"},
        {"long share path, deeper", R"(\\?\UNC\server\share\srv\tools\bin\tool.exe)", {},
         R"(\\?\UNC\server\share\srv)"},
        {"Chinese and blanks in the path", R"(C:\服务器 工具\程序\bin\tool.exe)",
         {R"(C:\服务器 工具\程序\bin\utils\config.json)"}, R"(C:\服务器 工具\程序\bin)"},
    };
    for (const auto& c : cases) {
        // Paths are compared exactly, so a doubled or missing separator in a path asked for counts
        // as not found.
        const auto exists = [&](const std::string& p) { return c.present.count(p) > 0; };
        EXPECT_EQ(core::get_app_dir_for(c.exe, exists), c.app_dir) << c.what;
    }
}

TEST(MakePaths, DriveRootIsNotFollowedByASecondSeparator) {
    const auto p = core::make_paths(R"(D:\)");
    EXPECT_EQ(p.CONFIG_FILE, R"(D:\utils\config.json)");
    EXPECT_EQ(p.steamcmd_exe, R"(D:\steamcmd\steamcmd.exe)");
}

TEST(ParentPath, RootsAreTheirOwnParent) {
    struct Case {
        const char* path;
        const char* parent;
    };
    const Case cases[] = {
        {R"(D:\)", R"(D:\)"},
        {R"(D:)", R"(D:\)"},
        {R"(D:\x)", R"(D:\)"},
        {R"(\\server\share\)", R"(\\server\share\)"},
        {R"(\\server\share)", R"(\\server\share\)"},
        {R"(\\server\share\x)", R"(\\server\share\)"},
        {R"(\\server\share\x\)", R"(\\server\share\)"},
        {R"(\\server\share\x\y)", R"(\\server\share\x)"},
        {R"(\\?\C:\)", R"(\\?\C:\)"},
        {R"(\\?\C:)", R"(\\?\C:\)"},
        {R"(\\?\C:\x)", R"(\\?\C:\)"},
        {R"(\\?\C:\x\y)", R"(\\?\C:\x)"},
        {R"(\\?\UNC\server\share\)", R"(\\?\UNC\server\share\)"},
        {R"(\\?\UNC\server\share)", R"(\\?\UNC\server\share\)"},
        {R"(\\?\UNC\server\share\x)", R"(\\?\UNC\server\share\)"},
        {R"(\\?\unc\server\share\x\y)", R"(\\?\unc\server\share\x)"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::parent_path(c.path), c.parent) << c.path;
}

// The same rule as for a drive, on roots where the last separator follows a share name or a long
// prefix.
TEST(MakePaths, RootsAreNotFollowedByASecondSeparator) {
    for (const char* root : {R"(\\server\share\)", R"(\\?\C:\)", R"(\\?\UNC\server\share\)"}) {
        const auto p = core::make_paths(root);
        EXPECT_EQ(p.CONFIG_FILE, std::string(root) + R"(utils\config.json)");
        EXPECT_EQ(p.server_work_dir,
                  std::string(root) + R"(steamcmd\steamapps\common\ARK Survival Ascended Dedicated Server\ShooterGame)");
    }
}

// Pins each path in full, as a changed name would make the tool miss files that an existing
// installation already has.
TEST(MakePaths, WholeTable) {
    const auto p = core::make_paths(R"(D:\srv)");
    const std::string server = R"(D:\srv\steamcmd\steamapps\common\ARK Survival Ascended Dedicated Server)";
    EXPECT_EQ(p.APP_DIR, R"(D:\srv)");
    EXPECT_EQ(p.CONFIG_FILE, R"(D:\srv\utils\config.json)");
    EXPECT_EQ(p.GAME_INI_PATH, R"(D:\srv\utils\Game.ini)");
    EXPECT_EQ(p.GAME_USER_SETTINGS_PATH, R"(D:\srv\utils\GameUserSettings.ini)");
    EXPECT_EQ(p.ico_path, R"(D:\srv\utils\app.ico)");
    EXPECT_EQ(p.cert_dir, R"(D:\srv\utils\certs)");
    EXPECT_EQ(p.amazon_root_ca, R"(D:\srv\utils\certs\AmazonRootCA1.cer)");
    EXPECT_EQ(p.r2m02, R"(D:\srv\utils\certs\r2m02.cer)");
    EXPECT_EQ(p.steamcmd_base_dir, R"(D:\srv\steamcmd)");
    EXPECT_EQ(p.server_dir, server);
    EXPECT_EQ(p.server_work_dir, server + R"(\ShooterGame)");
    EXPECT_EQ(p.server_exe, server + R"(\ShooterGame\Binaries\Win64\ArkAscendedServer.exe)");
    EXPECT_EQ(p.target_dir, server + R"(\ShooterGame\Saved\Config\WindowsServer)");
    // The server's copies have the same file names as the working copies in utils and differ by
    // folder.
    EXPECT_EQ(p.GAME_INI_SERVER_PATH, p.target_dir + R"(\Game.ini)");
    EXPECT_EQ(p.GAME_USER_SETTINGS_SERVER_PATH, p.target_dir + R"(\GameUserSettings.ini)");
}

}  // namespace
