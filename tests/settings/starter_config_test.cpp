// The release's starter utils\config.json is the tool's own 11-line layout of
// the defaults, byte for byte.
#include "settings/config_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(StarterConfig, IsTheDefaultsInTheToolsOwnLayout) {
    std::ifstream in(std::string(QUORVANE_SOURCE_DIR) + "/package/utils/config.json", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, settings::config_file_text(core::DEFAULT_CONFIG));
}

}  // namespace
