#include <gtest/gtest.h>

#include "platform/core/Layers.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Physics.h"
#include "race/CourseData.h"
#include "scenery/IslandLevel.h"

using namespace Skerrow;

namespace {
struct Level {
    Runtime rt;
    CourseData course;
    IslandLevel::Options options;
    IslandLevel::Objects objects;
    Level() {
        std::string error;
        auto c = LoadCourseContent("courses/Island.json", &error);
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
    ASSERT_FALSE(level.course.waypoints.empty());
    const auto* surface = level.objects.navigation->GetComponent<Nav::NavMeshSurface>();
    ASSERT_TRUE(surface && surface->mesh());
    const IslandTerrain terrain = IslandTerrain::Generate(level.options.terrain);
    const auto& wps = level.course.waypoints;
    for (size_t i = 0; i < wps.size(); ++i) {
        const auto& w = wps[i];
        // A computer boat aims anywhere across the gate: both ends must be deep, reachable water.
        for (float side : {-1.0f, 0.0f, 1.0f}) {
            const Vec3 p = w.point + w.rotation * Vec3(side * w.width, 0, 0);
            EXPECT_LT(terrain.HeightAt(p.x, p.z), -2.0f) << "waypoint " << i << " side " << side;
            Vec3 hit;
            EXPECT_TRUE(surface->mesh()->SamplePosition(p, 1.0f, hit))
                << "waypoint " << i << " side " << side;
        }
        Nav::NavPath path;
        const auto& next = wps[(i + 1) % wps.size()];
        ASSERT_TRUE(Nav::Navigation::CalculatePath(w.point, next.point, 255, path)) << i;
        EXPECT_EQ(path.status, Nav::PathStatus::Complete) << i;
    }
}

TEST(IslandLevel, TerrainColliderIsTheIslandAndTheSeaBedOnItsLayer) {
    Level level;
    EXPECT_EQ(level.objects.terrain->layer(), Layers::NameToLayer("SeaBed"));
    const IslandTerrain terrain = IslandTerrain::Generate(level.options.terrain);
    RaycastHit hit;
    for (const Vec3& at : {Vec3(0, 0, 0), Vec3(60, 0, -40), Vec3(0, 0, -233.4f), Vec3(300, 0, 300)}) {
        ASSERT_TRUE(
            Physics::Raycast(at + Vec3(0, 200, 0), Vec3::Down(), hit, 500.0f, Layers::GetMask({"SeaBed"})))
            << at.x << "," << at.z;
        EXPECT_NEAR(hit.point.y, terrain.HeightAt(at.x, at.z), 0.3f) << at.x << "," << at.z;
    }
}

TEST(IslandLevel, LaterLoadsReuseWhatTheFirstMadeForTheSameOptionsOnly) {
    IslandLevel::ClearPrepared();
    std::shared_ptr<const IslandLevel::Prepared> first;
    {
        Level a; // builds
        first = IslandLevel::Prepare(a.options);
        ASSERT_TRUE(first->navMesh);
    }
    Level b; // a second load in a new runtime, after the first one's scene has gone
    const auto* surface = b.objects.navigation->GetComponent<Nav::NavMeshSurface>();
    EXPECT_EQ(surface->mesh(), first->navMesh.get());
    EXPECT_EQ(b.rt.System<Nav::Navigation>().active(), first->navMesh.get());
    Nav::NavPath path;
    const auto& wps = b.course.waypoints;
    ASSERT_GE(wps.size(), 2u);
    EXPECT_TRUE(Nav::Navigation::CalculatePath(wps[0].point, wps[1].point, 255, path));

    IslandLevel::Options other = b.options;
    other.terrain.seed += 1;
    const auto otherIsland = IslandLevel::Prepare(other);
    EXPECT_NE(otherIsland, first);
    EXPECT_NE(otherIsland->terrain.heights(), first->terrain.heights());
    EXPECT_EQ(IslandLevel::Prepare(b.options), first); // still kept beside the other island
    IslandLevel::ClearPrepared();
    EXPECT_NE(IslandLevel::Prepare(b.options), first);
}
