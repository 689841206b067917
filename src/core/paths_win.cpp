/*
 * Applies the folder rule to the running executable, with platform::path_exists as the existence
 * test.
 */
#include "core/paths.h"
#include "platform/files.h"
#include "platform/process.h"

namespace core {

std::string get_app_dir() {
    return get_app_dir_for(platform::executable_path(),
                           [](const std::string& p) { return platform::path_exists(p); });
}

}  // namespace core
