/*
 * Works on Windows paths as plain text: joins and climbs them, picks the application folder and
 * lays out the paths below it. The path helpers ask platform::path_root_length how much of a path
 * is root, so climbing stops at a drive or share. The only question about existence goes through
 * the caller's callback in get_app_dir_for, so the folder rule can be tried without a disk.
 */
#include "core/paths.h"

#include <utility>

#include "platform/path_root.h"

namespace core {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// "D:\", "\\server\share\", "\\?\D:\" and "\\?\UNC\server\share\" keep their
// trailing separator and are their own parent.
bool is_drive_root(std::string_view p) {
    return !p.empty() && platform::path_root_length(p) == p.size() && is_separator(p.back());
}

// The root of the path with its separator, or empty when it has none.
std::string root_of(std::string_view p) {
    // The length is 0 for a relative path; the test must come before root.back(), which needs a
    // non-empty string.
    const std::size_t n = platform::path_root_length(p);
    if (n == 0) return {};
    std::string root(p.substr(0, n));
    if (!is_separator(root.back())) root += '\\';
    return root;
}

}  // namespace

std::string join_path(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (!out.empty() && !is_separator(out.back())) out += '\\';
    out += name;
    return out;
}

std::string parent_path(std::string_view path) {
    if (is_drive_root(path)) return std::string(path);
    const std::size_t root = platform::path_root_length(path);
    // A bare root without its separator ("D:", "\\server\share") climbs to
    // the root.
    if (root != 0 && root >= path.size()) return root_of(path);
    std::string_view p = path;
    while (p.size() > 1 && p.size() > root && is_separator(p.back())) p.remove_suffix(1);
    const auto pos = p.find_last_of("\\/");
    // A bare name has no folder to climb to and comes back as it is, not as an empty text.
    if (pos == std::string_view::npos) return std::string(p);
    // For "D:\a" the last separator is at 2, inside the root of length 3. Cutting there would
    // leave "D:", so the root is returned with its separator.
    if (root != 0 && pos < root) return root_of(path);
    std::string_view parent = p.substr(0, pos);
    if (parent.empty()) return std::string(p.substr(0, 1));
    return std::string(parent);
}

std::string get_app_dir_for(std::string_view exe_path,
                            const std::function<bool(const std::string&)>& exists) {
    const std::string exe_dir = parent_path(exe_path);
    if (exists(join_path(join_path(exe_dir, "utils"), "config.json"))) return exe_dir;
    if (exists(join_path(exe_dir, "config.json"))) return exe_dir;
    // Neither config.json was found: the executable is taken to sit two folders down, so
    // "D:\app\x\y\t.exe" gives "D:\app".
    return parent_path(parent_path(exe_dir));
}

AppPaths make_paths(std::string_view app_dir) {
    AppPaths p;
    p.APP_DIR = std::string(app_dir);
    const std::string utils = join_path(app_dir, "utils");
    p.CONFIG_FILE = join_path(utils, "config.json");
    p.GAME_INI_PATH = join_path(utils, "Game.ini");
    p.GAME_USER_SETTINGS_PATH = join_path(utils, "GameUserSettings.ini");
    p.ico_path = join_path(utils, "app.ico");
    p.cert_dir = join_path(utils, "certs");
    p.amazon_root_ca = join_path(p.cert_dir, "AmazonRootCA1.cer");
    p.r2m02 = join_path(p.cert_dir, "r2m02.cer");
    p.steamcmd_exe = join_path(join_path(app_dir, "steamcmd"), "steamcmd.exe");
    p.steamcmd_base_dir = parent_path(p.steamcmd_exe);
    p.server_dir = join_path(p.steamcmd_base_dir,
                             "steamapps\\common\\ARK Survival Ascended Dedicated Server");
    p.server_exe = join_path(p.server_dir, "ShooterGame\\Binaries\\Win64\\ArkAscendedServer.exe");
    // Three steps up from the executable pass Win64 and Binaries and end at
    // server_dir\ShooterGame.
    p.server_work_dir = parent_path(parent_path(parent_path(p.server_exe)));
    const std::string config = join_path(p.server_dir, "ShooterGame\\Saved\\Config\\WindowsServer");
    p.GAME_INI_SERVER_PATH = join_path(config, "Game.ini");
    p.GAME_USER_SETTINGS_SERVER_PATH = join_path(config, "GameUserSettings.ini");
    p.target_dir = parent_path(p.GAME_INI_SERVER_PATH);
    return p;
}

}  // namespace core
