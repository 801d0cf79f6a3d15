// The command line: values it refuses, and writes that fail reported with exit status 1.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "app/Screenshot.h"

using namespace Skerrow::App;

// Covers an empty name given as a separate argument and after an equals sign. A preceding option
// such as --headless must not change the message.
TEST(CommandLine, EmptyFileNamesAreUsageErrors) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--screenshot", ""}, "--screenshot needs a file name"},
        {{"--results-json="}, "--results-json needs a file name"},
        {{"--headless", "--results-json", ""}, "--results-json needs a file name"},
        {{"--course-length", ""}, "--course-length needs a file name"},
    };
    for (const auto& [args, error] : cases)
        EXPECT_EQ(ParseCommandLine(args).error, error) << args[0];
    // A proper name parses without an error, which shows that the check does not refuse every
    // value.
    EXPECT_EQ(ParseCommandLine({"--screenshot", "shot.png"}).error, "");
}

// On Linux /dev/full can be opened but refuses writes as if the disk were full, so it tests the
// write itself. The missing folder makes the opening fail instead.
TEST(CommandLine, AFailedResultsOrScreenshotWriteExitsWithOne) {
    Options o;
    o.headless = true;
    o.seedSet = true;
    o.frames = 1;
    o.resultsJson = "/dev/full";
    EXPECT_EQ(Skerrow::App::Run(o), 1);
    o.resultsJson = "/no/such/folder/results.json";
    EXPECT_EQ(Skerrow::App::Run(o), 1);

    Options shot;
    shot.screenshot = "/dev/full";
    shot.width = 64;
    shot.height = 36;
    shot.frames = 1;
    EXPECT_EQ(Skerrow::App::Run(shot), 1);
}

TEST(CommandLine, ABrokenActionAssetStopsTheGameNamingTheFile) {
    const auto dir = Skerrow::Testing::TempDir("broken-asset");
    std::filesystem::create_directories(dir / "input");
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the game reads it. 1e400 is beyond the range of a double, whose largest value is about
        // 1.8e308.
        std::ofstream(dir / "input" / "InputControls.json")
            << "{\"maps\": [{\"name\": \"BoatControls\", \"x\": 1e400}]}";
    }
    setenv("SKERROW_CONTENT", dir.c_str(), 1);
    testing::internal::CaptureStderr();
    Options o; // the windowed game
    o.frames = 1;
    const int status = Skerrow::App::Run(o);
    const std::string err = testing::internal::GetCapturedStderr();
    // Cleared before the checks, so that later tests in this process do not read the temporary
    // folder.
    unsetenv("SKERROW_CONTENT");
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find((dir / "input" / "InputControls.json").string()), std::string::npos) << err;
    EXPECT_NE(err.find("1e400"), std::string::npos) << err;
    std::filesystem::remove_all(dir);
}
