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
