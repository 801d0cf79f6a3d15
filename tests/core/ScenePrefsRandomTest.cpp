/*
 * Covers scene loading, the preferences file and the random generator. Scene loads are requested
 * first and take effect in a later frame, when the scene's builder runs and then sceneLoaded is
 * raised. The preferences tests write files by hand or through one store, open them with another,
 * and compare both the values and the bytes on disk, since a store must not lose data it cannot
 * use. The random tests replay a sequence from a seed and from a saved state.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>

#include "support/TempDir.h"

#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"

using namespace Skerrow;
namespace fs = std::filesystem;

using Testing::TempDir;

TEST(Scenes, SingleReplacesAdditiveAddsAndLoadedIsRaisedAfterObjectsExist) {
    Runtime rt;
    auto& sm = rt.System<SceneManager>();
    // The builders name no scene when they create objects; the handler below checks that each
    // object landed in the scene being loaded. Index 0 in the first load is "menu".
    sm.SetBuildList({{"menu", [&](Scene&) { rt.CreateObject("menuThing"); }},
                     {"level_Island", [&](Scene&) { rt.CreateObject("islandThing"); }},
                     {"extra", [&](Scene&) { rt.CreateObject("extraThing"); }}});
    std::vector<std::string> loaded;
    sm.sceneLoaded.Add([&](Scene& s, LoadSceneMode) {
        loaded.push_back(s.name());
        EXPECT_EQ(s.GetRootGameObjects().size(), 1u);
    });
    auto op = sm.LoadSceneAsync(0);
    EXPECT_FALSE(op.IsDone());
    rt.Frame(0.016f);
    ASSERT_TRUE(op.Succeeded());
    EXPECT_NE(rt.Find("menuThing"), nullptr);

    // An additive load keeps the menu and leaves it the active scene.
    sm.LoadSceneAsync("extra", LoadSceneMode::Additive);
    rt.Frame(0.016f);
    EXPECT_NE(rt.Find("menuThing"), nullptr);
    EXPECT_NE(rt.Find("extraThing"), nullptr);
    EXPECT_EQ(rt.activeScene().name(), "menu");

    auto& keeper = rt.CreateObject("keeper");
    rt.DontDestroyOnLoad(keeper);
    // The default mode replaces both loaded scenes; just the object marked to survive stays.
    sm.LoadSceneAsync("level_Island");
    rt.Frame(0.016f);
    EXPECT_EQ(rt.Find("menuThing"), nullptr);
    EXPECT_EQ(rt.Find("extraThing"), nullptr);
    EXPECT_NE(rt.Find("islandThing"), nullptr);
    EXPECT_NE(rt.Find("keeper"), nullptr);
    EXPECT_EQ(rt.activeScene().name(), "level_Island");
    ASSERT_EQ(rt.loadedScenes().size(), 1u); // no empty stand-in scene left behind
    EXPECT_EQ(loaded, (std::vector<std::string>{"menu", "extra", "level_Island"}));
}

TEST(Scenes, UnknownSceneFailsAndLoadsNothing) {
    Runtime rt;
    auto& sm = rt.System<SceneManager>();
    sm.SetBuildList({{"menu", nullptr}});
    Log::Clear();
    auto op = sm.LoadSceneAsync("level_Nowhere");
    EXPECT_TRUE(op.IsDone());
    EXPECT_FALSE(op.Succeeded());
    EXPECT_NE(op.Error().find("level_Nowhere"), std::string::npos);
    // The build list has one entry, so index 7 is outside it.
    EXPECT_FALSE(sm.LoadSceneAsync(7).Succeeded());
    rt.Frame(0.016f);
    EXPECT_EQ(rt.loadedScenes().size(), 1u); // still just the start-up scene
}

TEST(Prefs, RoundTripAtomicWriteAndCorruptFile) {
    const fs::path dir = TempDir("prefs");
    const fs::path file = dir / "prefs.json";
    {
        // The inner scope ends this store before the next one opens the file, so the values read
        // there come from disk.
        Prefs p(file);
        p.SetString("PLAYER_NAME", "Ada \"Wave\" \xC3\xB8");
        p.SetInt("BOAT_TYPE", 2);
        EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
    }
    {
        Prefs p(file);
        EXPECT_EQ(p.GetString("PLAYER_NAME"), "Ada \"Wave\" \xC3\xB8");
        EXPECT_EQ(p.GetInt("BOAT_TYPE"), 2);
        EXPECT_EQ(p.GetInt("MISSING", 7), 7);
        EXPECT_FALSE(p.HasKey("MISSING"));
    }
    // A truncated file is set aside, logged, and the store starts from defaults.
    { std::ofstream(file) << "{\"version\": 1, \"ints\": {\"BOAT_TY"; }
    Log::Clear();
    Prefs p(file);
    EXPECT_FALSE(p.HasKey("BOAT_TYPE"));
    int aside = 0;
    // rfind with position 0 tests for a prefix; the rest of the name varies.
    for (auto& e : fs::directory_iterator(dir))
        aside += e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0;
    EXPECT_EQ(aside, 1);
    bool warned = false;
    for (auto& e : Log::Entries())
        warned |= e.text.find("corrupt") != std::string::npos;
    EXPECT_TRUE(warned);
    p.SetInt("BOAT_TYPE", 1);
    // p is still alive here, so SetInt itself must have written the file.
    EXPECT_EQ(Prefs(file).GetInt("BOAT_TYPE"), 1);
    fs::remove_all(dir);
}

TEST(Prefs, DefaultPathFollowsXdg) {
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
    EXPECT_EQ(Prefs::DefaultPath(), fs::path("/tmp/xdg-here/skerrow/prefs.json"));
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Random, SeedsRepeatAndStateRestores) {
    Random::InitState(42);
    const int a = Random::Range(0, 1000);
    const float b = Random::Range(-1.0f, 1.0f);
    // The same seed must give the same values for the same calls in the same order.
    Random::InitState(42);
    EXPECT_EQ(Random::Range(0, 1000), a);
    EXPECT_EQ(Random::Range(-1.0f, 1.0f), b);
    const auto saved = Random::GetState();
    const int next = Random::Range(0, 1 << 30);
    // Reseeding and drawing once moves the generator well away, so the match below can come from
    // the restored state alone.
    Random::InitState(7);
    Random::Range(0, 10);
    Random::SetState(saved);
    EXPECT_EQ(Random::Range(0, 1 << 30), next);
    for (int i = 0; i < 1000; ++i) {
        // The integer range leaves out its upper bound, giving 3, 4 or 5, while the float range
        // may return its own.
        const int r = Random::Range(3, 6);
        EXPECT_TRUE(r >= 3 && r < 6);
        const float f = Random::Range(2.0f, 4.0f);
        EXPECT_TRUE(f >= 2.0f && f <= 4.0f);
        EXPECT_LE(Random::InsideUnitSphere().SqrLength(), 1.0f);
    }
    // An empty integer range gives its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

namespace {
// Searches the whole log, so callers clear it first; otherwise an older entry could satisfy the
// check.
bool Logged(const std::string& words) {
    for (const auto& e : Log::Entries())
        if (e.text.find(words) != std::string::npos) return true;
    return false;
}
} // namespace

TEST(Prefs, OutOfRangeIntegersAndVersionsAreNotNarrowed) {
    const fs::path dir = TempDir("prefs-range");
    const fs::path file = dir / "prefs.json";
    {
        // 4294967297 is 2^32 + 1 and its negative would narrow to -1. MAX and MIN are the exact
        // limits of a 32-bit int and must be accepted.
        std::ofstream(file) << R"({"version": 1, "ints": {"RACE_LAPS": 4294967297, "LOW": -4294967297,
            "HALF": 2.5, "BOAT_TYPE": 2, "MAX": 2147483647, "MIN": -2147483648}})";
    }
    Log::Clear();
    {
        Prefs p(file);
        EXPECT_FALSE(p.HasKey("RACE_LAPS")); // not 1, as the low 32 bits would say
        EXPECT_FALSE(p.HasKey("LOW"));
        EXPECT_FALSE(p.HasKey("HALF"));
        EXPECT_EQ(p.GetInt("BOAT_TYPE"), 2);
        EXPECT_EQ(p.GetInt("MAX"), 2147483647);
        EXPECT_EQ(p.GetInt("MIN"), -2147483648);
        EXPECT_TRUE(Logged("out of range"));
        // Forces a save, so the check below sees a rewritten file and not the one made by hand.
        p.SetInt("BOAT_TYPE", 3);
    }
    // What the store could not offer is written back as it was stored.
    const std::string saved = Testing::ReadFile(file);
    EXPECT_NE(saved.find("4294967297"), std::string::npos) << saved;
    EXPECT_NE(saved.find("2.5"), std::string::npos) << saved;
    EXPECT_EQ(Prefs(file).GetInt("BOAT_TYPE"), 3);

    // A version that would wrap to 1 is an unknown version: the file is set aside.
    for (const char* version : {"4294967297", "-1", "18446744073709551615"}) {
        { std::ofstream(file) << "{\"version\": " << version << ", \"ints\": {\"BOAT_TYPE\": 2}}"; }
        Prefs p(file);
        EXPECT_FALSE(p.HasKey("BOAT_TYPE")) << version;
        // Opening the store moves the file away and writes no new one, so each round starts with
        // an empty path.
        EXPECT_FALSE(fs::exists(file)) << version;
    }
    fs::remove_all(dir);
}

// What stands at the path is the player's (or not a file at all): the store never moves or
// replaces it, keeps values in memory and says why. Corrupt files set aside never overwrite an
// earlier copy; a link is written through.
TEST(Prefs, UnreadableDirectoriesCorruptCopiesAndLinksLoseNothing) {
    const fs::path dir = TempDir("prefs-keep");
    const fs::path file = dir / "prefs.json";

    // Puts a folder where the file should be.
    fs::create_directories(file);
    Log::Clear();
    {
        Prefs p(file);
        p.SetInt("BOAT_TYPE", 2);
        EXPECT_EQ(p.GetInt("BOAT_TYPE"), 2);
        EXPECT_FALSE(p.persistent());
        EXPECT_TRUE(Logged("is a directory"));
        EXPECT_FALSE(Logged("not valid JSON"));
    }
    EXPECT_TRUE(fs::is_directory(file));
    // Removes just an empty folder, so it also shows that the store put nothing inside.
    fs::remove(file);

    if (::geteuid() != 0) { // permissions do not stop root
        { std::ofstream(file) << R"({"version": 1, "ints": {"BOAT_TYPE": 1}})"; }
        fs::permissions(file, fs::perms::none);
        Log::Clear();
        {
            Prefs p(file);
            p.SetInt("BOAT_TYPE", 2);
            EXPECT_EQ(p.GetInt("BOAT_TYPE"), 2);
            EXPECT_TRUE(Logged("cannot be read"));
        }
        // Access has to be restored before the test can read the file. It must still hold 1, not
        // the 2 that was set in memory.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_NE(Testing::ReadFile(file).find("\"BOAT_TYPE\": 1"), std::string::npos);
        fs::remove(file);
    }

    // Two corrupt files in quick succession: two copies, each with its own bytes.
    for (const char* text : {"{\"ints\": {", "{\"strings\": ["}) {
        { std::ofstream(file) << text; }
        // Opening the store is enough to set the bad file aside.
        Prefs p(file);
    }
    // Compares contents, as the names are not predictable. Had the second copy overwritten the
    // first, the set would hold one text.
    std::set<std::string> copies;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0)
            copies.insert(Testing::ReadFile(e.path()));
    EXPECT_EQ(copies, (std::set<std::string>{"{\"ints\": {", "{\"strings\": ["}));

    // A link to a file elsewhere: saved through to that file; a stale temporary file goes.
    fs::create_directories(dir / "elsewhere");
    // The link's target does not exist yet, so the save has to create it there.
    fs::create_symlink(dir / "elsewhere" / "prefs.json", file);
    { std::ofstream(dir / "elsewhere" / "prefs.json.tmp") << "half a save"; }
    Prefs(file).SetInt("BOAT_TYPE", 3);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    // Reads through the real path, not the link, to show where the bytes went.
    EXPECT_EQ(Prefs(dir / "elsewhere" / "prefs.json").GetInt("BOAT_TYPE"), 3);
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "prefs.json.tmp"));
    fs::remove_all(dir);
}
