#pragma once
// A fresh, empty folder per test and process under the build's test-tmp folder.
#include <cstdlib>
#include <filesystem>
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

} // namespace Skerrow::Testing
