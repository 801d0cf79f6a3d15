#pragma once
// A fresh, empty folder per test and process under the build's test-tmp folder, and the text of a
// file in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace Skerrow::Testing {

inline std::filesystem::path TempDir(const std::string& name) {
    const char* base = std::getenv("SKERROW_TEST_TMP");
    std::filesystem::path p =
        std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
        ("skerrow-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

/// The whole content of `file` ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace Skerrow::Testing
