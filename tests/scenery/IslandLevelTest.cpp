/*
 * Builds the Island level round the real course and compares its parts with each other: gates and
 * legs against the terrain's heights, the navigation mesh against the course, the collider against
 * the height function. Level does the set-up, and the tests generate the terrain again from the
 * same options to have heights to compare with. The last two tests cover reuse, first of data kept
 * in memory between runtimes, then of a cache file on disk. The kept data is shared by the whole
 * process, so those tests call ClearPrepared before they rely on a first build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Physics.h"
#include "race/CourseData.h"
#include "scenery/IslandLevel.h"
#include "support/TempDir.h"

using namespace Skerrow;

namespace {
// Loads the course, hands its gate points to the options and builds the level into its own
// runtime. The options stay available so that a test can ask Prepare or Generate for exactly the
// same island.
struct Level {
    Runtime rt;
    CourseData course;
    IslandLevel::Options options;
    IslandLevel::Objects objects;
    Level() {
        std::string error;
        auto c = LoadCourseContent("courses/Island.json", &error);
        // gtest's ASSERT macros cannot be used in a constructor, so a failed load is only recorded
        // here and leaves the course empty.
        EXPECT_TRUE(c) << error;
        if (c) course = *c;
        for (const auto& w : course.waypoints)
            options.coursePoints.push_back(w.point);
        options.renderMesh = false;
        objects = IslandLevel::Build(rt, rt.activeScene(), options);
    }
};
} // namespace

TEST(IslandLevel, EveryGateOfTheCourseLiesInOpenWaterTheBoatsCanReach) {
    Level level;
    // Without gates the loop would check nothing and pass.
    ASSERT_FALSE(level.course.waypoints.empty());
    const auto* surface = level.objects.navigation->GetComponent<Nav::NavMeshSurface>();
    ASSERT_TRUE(surface && surface->mesh());
    const IslandTerrain terrain = IslandTerrain::Generate(level.options.terrain);
    const auto& wps = level.course.waypoints;
    for (size_t i = 0; i < wps.size(); ++i) {
        const auto& w = wps[i];
        // A computer boat aims anywhere across the gate: both ends must be deep, reachable water.
        for (float side : {-1.0f, 0.0f, 1.0f}) {
            // The offset runs along the gate's own sideways axis, and width counts from the
            // middle: a width of 10 puts the ends 20 apart.
            const Vec3 p = w.point + w.rotation * Vec3(side * w.width, 0, 0);
            EXPECT_LT(terrain.HeightAt(p.x, p.z), -2.0f) << "waypoint " << i << " side " << side;
            Vec3 hit;
            EXPECT_TRUE(surface->mesh()->SamplePosition(p, 1.0f, hit))
                << "waypoint " << i << " side " << side;
        }
        Nav::NavPath path;
        // The modulo closes the lap, so the last gate is checked against the first.
        const auto& next = wps[(i + 1) % wps.size()];
        ASSERT_TRUE(Nav::Navigation::CalculatePath(w.point, next.point, 255, path)) << i;
        EXPECT_EQ(path.status, Nav::PathStatus::Complete) << i;
    }
}

TEST(IslandLevel, TheCourseStaysInOpenWaterClearOfTheIslandsShape) {
    Level level;
    const IslandTerrain terrain = IslandTerrain::Generate(level.options.terrain);
    const auto& wps = level.course.waypoints;
    ASSERT_FALSE(wps.empty());
    // Taken from the options the level was built with, so the check follows any change to the
    // planning depth.
    const float planning = level.options.minDepth;
    for (size_t i = 0; i < wps.size(); ++i) {
        const auto& w = wps[i];
        // Room round both ends of the gate: no shallows within 25 m.
        for (float side : {-1.0f, 1.0f}) {
            const Vec3 end = w.point + w.rotation * Vec3(side * w.width, 0, 0);
            // Sixteen points, 22.5 degrees apart, on a circle of 25 m radius; neighbours are just
            // under 10 m apart.
            for (int k = 0; k < 16; ++k) {
                const float a = static_cast<float>(k) * Math::PI / 8;
                const Vec3 p = end + Vec3(std::cos(a), 0, std::sin(a)) * 25.0f;
                EXPECT_LT(terrain.HeightAt(p.x, p.z), -planning) << "gate " << i << " side " << side;
            }
        }
        // The straight leg to the next gate crosses no land or shallows.
        const Vec3 next = wps[(i + 1) % wps.size()].point;
        // 51 samples, both gates included: a leg of 200 m is checked every 4 m.
        for (int k = 0; k <= 50; ++k) {
            const Vec3 p = Vec3::Lerp(w.point, next, static_cast<float>(k) / 50.0f);
            EXPECT_LT(terrain.HeightAt(p.x, p.z), -planning) << "leg from gate " << i;
        }
    }
}

TEST(IslandLevel, TerrainColliderIsTheIslandAndTheSeaBedOnItsLayer) {
    Level level;
    EXPECT_EQ(level.objects.terrain->layer(), Layers::NameToLayer("SeaBed"));
    const IslandTerrain terrain = IslandTerrain::Generate(level.options.terrain);
    RaycastHit hit;
    for (const Vec3& at : {Vec3(0, 0, 0), Vec3(60, 0, -40), Vec3(0, 0, -233.4f), Vec3(300, 0, 300)}) {
        // The ray starts 200 above the point's zero height and reaches down to -300. The mask lets
        // only the SeaBed layer answer, so nothing on another layer can stand in for the terrain.
        ASSERT_TRUE(
            Physics::Raycast(at + Vec3(0, 200, 0), Vec3::Down(), hit, 500.0f, Layers::GetMask({"SeaBed"})))
            << at.x << "," << at.z;
        EXPECT_NEAR(hit.point.y, terrain.HeightAt(at.x, at.z), 0.3f) << at.x << "," << at.z;
    }
}

TEST(IslandLevel, LaterLoadsReuseWhatTheFirstMadeForTheSameOptionsOnly) {
    // Earlier tests in this process may have prepared the same options already.
    IslandLevel::ClearPrepared();
    // Held to the end of the test: this keeps the data alive after the first level has gone, and
    // its address taken, so the last comparison cannot meet a new object at the old address.
    std::shared_ptr<const IslandLevel::Prepared> first;
    {
        Level a; // builds
        first = IslandLevel::Prepare(a.options);
        ASSERT_TRUE(first->navMesh);
    }
    Level b; // a second load in a new runtime, after the first one's scene has gone
    const auto* surface = b.objects.navigation->GetComponent<Nav::NavMeshSurface>();
    // Compares addresses: the second load must share the very same mesh, not build an equal one.
    EXPECT_EQ(surface->mesh(), first->navMesh.get());
    EXPECT_EQ(b.rt.System<Nav::Navigation>().active(), first->navMesh.get());
    Nav::NavPath path;
    const auto& wps = b.course.waypoints;
    ASSERT_GE(wps.size(), 2u);
    // The shared mesh must still answer path queries after the runtime that first used it is gone.
    EXPECT_TRUE(Nav::Navigation::CalculatePath(wps[0].point, wps[1].point, 255, path));

    IslandLevel::Options other = b.options;
    // One changed setting is enough to need an island of its own.
    other.terrain.seed += 1;
    const auto otherIsland = IslandLevel::Prepare(other);
    EXPECT_NE(otherIsland, first);
    EXPECT_NE(otherIsland->terrain.heights(), first->terrain.heights());
    EXPECT_EQ(IslandLevel::Prepare(b.options), first); // still kept beside the other island
    IslandLevel::ClearPrepared();
    EXPECT_NE(IslandLevel::Prepare(b.options), first);
}

namespace {
/// Points the cache folder at a fresh one for the test, and back afterwards.
struct CacheFolder {
    std::string old;
    // Kept apart from the text, since a variable set to an empty string is not the same as one
    // that is unset.
    bool had;
    explicit CacheFolder(const std::string& name) {
        const char* v = std::getenv("XDG_CACHE_HOME");
        had = v != nullptr;
        // Copied before setenv runs, which may invalidate the pointer from getenv.
        if (v) old = v;
        setenv("XDG_CACHE_HOME", Testing::TempDir(name).c_str(), 1);
    }
    // Runs on a failed ASSERT too, so later tests never inherit the temporary folder.
    ~CacheFolder() {
        if (had)
            setenv("XDG_CACHE_HOME", old.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
};

// Counts over the log since it was last cleared; returns the warnings and sets builds. A build is
// recognised by its message's wording, so rewording that log line makes the count 0 and fails the
// cache test.
int WarningsAndBuilds(int& builds) {
    int warnings = 0;
    builds = 0;
    for (const Log::Entry& e : Log::Entries()) {
        warnings += e.level == Log::Level::Warning;
        builds += e.text.find("NavMesh: ") == 0 && e.text.find(" built in ") != std::string::npos;
    }
    return warnings;
}
} // namespace

TEST(IslandLevel, TheCacheFileIsReadWhenSoundAndRebuiltWithOneWarningWhenNot) {
    // Set before anything is prepared. With an empty folder and nothing kept in memory, the first
    // level has to build and write the file.
    CacheFolder folder("level-cache");
    IslandLevel::ClearPrepared();
    Level first; // no file yet: built and written
    const auto built = IslandLevel::Prepare(first.options);
    const std::filesystem::path file = IslandLevel::CachePath(first.options);
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    // Reads the file anew at every call, so it shows what is on disk at that moment.
    const auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string good = bytes();

    struct Case {
        const char* what;
        std::function<std::string(std::string)> spoil; // the file's new contents
        int warnings;
    };
    const Case cases[] = {
        {"sound", [](std::string s) { return s; }, 0},
        {"one byte of the heights flipped",
         [](std::string s) {
             // Flips a single bit and leaves the length as it was, so only a check of the contents
             // can notice.
             s[s.size() / 3] ^= 0x10;
             return s;
         },
         1},
        {"cut short", [](std::string s) { return s.substr(0, s.size() - 100); }, 1},
        {"not ours", [](std::string) { return std::string("hello"); }, 1},
        {"made from other options",
         [&](std::string) {
             // Writes a second, complete file under the other options' path and returns its bytes.
             // They are sound in themselves, so the reader must also notice that they belong to
             // different options.
             IslandLevel::Options other = first.options;
             other.seaMargin += 10;
             IslandLevel::Prepare(other);
             std::ifstream in(IslandLevel::CachePath(other), std::ios::binary);
             return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string spoilt = c.spoil(good);
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Prepare looks.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << spoilt;
        // Otherwise Prepare would return the kept data without opening the file.
        IslandLevel::ClearPrepared();
        // Cleared after the spoiling, because the last case builds another island there and its
        // messages must not count.
        Log::Clear();
        const auto read = IslandLevel::Prepare(first.options);
        int builds = 0;
        // This call also fills builds, so it has to come before the next check.
        EXPECT_EQ(WarningsAndBuilds(builds), c.warnings);
        EXPECT_EQ(builds, c.warnings); // rebuilt exactly when the file was not usable
        ASSERT_TRUE(read->navMesh);
        EXPECT_EQ(read->terrain.heights(), built->terrain.heights());
        EXPECT_EQ(read->navMesh->Triangles(), built->navMesh->Triangles());
        // Needs a rebuild to write the same bytes every time. Compared inside EXPECT_TRUE so that
        // a failure does not print the whole binary file.
        EXPECT_TRUE(bytes() == good); // a spoilt file is written again whole
    }
    // Leaves nothing of this test in the shared store for the tests after it.
    IslandLevel::ClearPrepared();
}
