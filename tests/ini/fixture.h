// Reads a fixture of tests/fixtures/ini byte for byte.
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace ini_test {

inline std::string fixture(const std::string& name) {
    const std::string path = std::string(QUORVANE_FIXTURE_DIR "/ini/") + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace ini_test
