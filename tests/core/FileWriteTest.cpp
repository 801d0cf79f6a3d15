// Whole-file writes that never leave a half-written file.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "platform/core/FileWrite.h"
#include "support/TempDir.h"

using namespace Skerrow;
namespace fs = std::filesystem;

using Testing::ReadFile;

TEST(FileWrite, ReplacesWholeFilesFollowsLinksAndKeepsTheOldFileWhenItFails) {
    const fs::path dir = Testing::TempDir("filewrite");
    const fs::path file = dir / "results.json";
    std::string error;

    // A new file, then a replacement; a stale temporary file from a killed write goes away.
    ASSERT_TRUE(WriteFileAtomically(file, "first", &error)) << error;
    { std::ofstream(TemporaryFileFor(file)) << "left by a killed write"; }
    ASSERT_TRUE(WriteFileAtomically(file, "second", &error)) << error;
    EXPECT_EQ(ReadFile(file), "second");
    EXPECT_FALSE(fs::exists(TemporaryFileFor(file)));

    // Through a link: the file it points to changes, the link stays a link.
    fs::create_directories(dir / "real");
    const fs::path link = dir / "link.json";
    fs::create_symlink("real/target.json", link);
    ASSERT_TRUE(WriteFileAtomically(link, "through", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(ReadFile(dir / "real" / "target.json"), "through");
    EXPECT_FALSE(fs::exists(TemporaryFileFor(link)));

    // Failures name the path and leave what was there: the temporary name taken by a folder
    // (so the new bytes have nowhere to go), a folder at the path, a full device.
    fs::create_directories(TemporaryFileFor(file) / "blocked");
    EXPECT_FALSE(WriteFileAtomically(file, "third", &error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_EQ(ReadFile(file), "second");
    fs::remove_all(TemporaryFileFor(file));

    EXPECT_FALSE(WriteFileAtomically(dir / "real", "x", &error));
    EXPECT_TRUE(fs::is_directory(dir / "real"));
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(WriteFileAtomically("/dev/full", "x", &error));
        EXPECT_NE(error.find("No space"), std::string::npos) << error;
        EXPECT_TRUE(fs::is_character_file("/dev/full")); // written into, never replaced
    }
    EXPECT_FALSE(WriteFileAtomically("", "x", &error));
    fs::remove_all(dir);
}
