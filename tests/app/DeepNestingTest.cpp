// Files nested far deeper than any real one: refused with "nested too deeply", never a crash.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/Runner.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/input/InputAction.h"
#include "platform/scene/DataFile.h"
#include "support/TempDir.h"

using namespace Skerrow;
namespace fs = std::filesystem;

namespace {
// Wraps the number 1 in the given count of arrays or objects: two closed levels give [[1]] or
// {"a":{"a":1}}. With closed false the text ends after the 1, leaving the brackets open.
std::string Nested(int levels, bool objects, bool closed) {
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += objects ? "{\"a\":" : "[";
    s += "1";
    if (closed)
        for (int i = 0; i < levels; ++i)
            s += objects ? "}" : "]";
    return s;
}
} // namespace

TEST(DeepNesting, EveryLoaderRefusesItWithAMessage) {
    std::string error;
    // Exactly kMaxDepth levels are still accepted, and the loop below starts one level deeper, so
    // the two together pin the limit.
    EXPECT_TRUE(DataNode::Parse(Nested(DataNode::kMaxDepth, false, true), &error)) << error;
    EXPECT_TRUE(DataNode::Parse(Nested(DataNode::kMaxDepth, true, true), &error)) << error;
    // 18,000 levels (36 KB) overflowed the stack before.
    for (const std::string& text : {Nested(DataNode::kMaxDepth + 1, false, true), Nested(18000, false, true),
                                    Nested(18000, true, true), Nested(18000, false, false)}) {
        // Emptied on each pass, so that a message left by the previous text cannot satisfy the
        // check.
        error.clear();
        EXPECT_FALSE(DataNode::Parse(text, &error));
        // The unclosed text must give this message too, which means the depth is checked on the
        // way in, before the missing brackets are noticed.
        EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    }

    const fs::path dir = Testing::TempDir("deep");
    const fs::path course = dir / "deep-course.json";
    { std::ofstream(course) << "{\"waypoints\": " << Nested(18000, false, true) << "}"; }
    EXPECT_FALSE(ReadDataFile(course, &error));
    // A result of 0 from rfind with position 0 means that the message begins with the file's path.
    EXPECT_EQ(error.rfind(course.string() + ": nested too deeply", 0), 0u) << error;
    testing::internal::CaptureStderr();
    EXPECT_EQ(App::PrintCourseLength(course.string()), 1);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(course.string()), std::string::npos) << printed;
    EXPECT_NE(printed.find("nested too deeply"), std::string::npos) << printed;

    // This loader reports by exception, so reaching the line after the call counts as a failure.
    try {
        InputActionAsset::FromJson("{\"maps\": " + Nested(18000, false, true) + "}");
        ADD_FAILURE() << "a deep action asset loaded";
    } catch (const InputAssetError& e) {
        EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
    }

    // Preferences: set aside as corrupt like any other unreadable content.
    const fs::path prefs = dir / "prefs.json";
    { std::ofstream(prefs) << "{\"ints\": {\"DEEP\": " << Nested(18000, false, true) << "}}"; }
    // Quiet mode still records entries, which the loop below relies on. Clearing them first
    // ensures that a match comes from this Prefs object.
    Log::SetQuiet(true);
    Log::Clear();
    Prefs p(prefs);
    EXPECT_FALSE(p.HasKey("DEEP"));
    // The unreadable file must no longer be at its original path.
    EXPECT_FALSE(fs::exists(prefs));
    bool logged = false;
    for (const auto& e : Log::Entries())
        logged |= e.text.find("nested too deeply") != std::string::npos;
    EXPECT_TRUE(logged);
    Log::SetQuiet(false);
    fs::remove_all(dir);
}
