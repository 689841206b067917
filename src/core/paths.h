// The application folder and the one table of paths below it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace core {

struct AppPaths {
    std::string APP_DIR;
    std::string CONFIG_FILE;
    std::string GAME_INI_PATH;
    std::string GAME_USER_SETTINGS_PATH;
    std::string ico_path;
    std::string cert_dir;
    std::string amazon_root_ca;
    std::string r2m02;
    std::string steamcmd_base_dir;
    std::string steamcmd_exe;
    std::string server_dir;
    std::string server_work_dir;
    std::string server_exe;
    std::string target_dir;
    std::string GAME_INI_SERVER_PATH;
    std::string GAME_USER_SETTINGS_SERVER_PATH;
};

// Windows path helpers: backslash separator, never doubled after a drive root.
std::string join_path(std::string_view dir, std::string_view name);
// The folder that holds the entry; a drive root is its own parent.
std::string parent_path(std::string_view path);

// The rule that picks the application folder from the executable's full path.
std::string get_app_dir_for(std::string_view exe_path,
                            const std::function<bool(const std::string&)>& exists);

AppPaths make_paths(std::string_view app_dir);


#ifdef _WIN32
// From the running executable's path and the file system.
std::string get_app_dir();
#endif

}  // namespace core
