// The one setting of the tool that is not in its settings file.
#pragma once

#include <string_view>

namespace app {

// Opened in the default browser by the "Made by Velmaris" link.
inline constexpr std::string_view MAKER_PAGE_URL = "https://github.com/Velmaris";

}  // namespace app
