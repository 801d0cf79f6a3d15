// The Island's landmark and shore: the lighthouse's lantern shows from every gate of the course,
// and the rocks off the beach stand only where no boat plans a path.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "race/CourseData.h"
#include "scenery/IslandDressing.h"
#include "scenery/IslandLevel.h"
#include "scenery/IslandTerrain.h"

using namespace Skerrow;

TEST(IslandLandmark, TheLanternShowsFromEveryGateAndTheRocksStayInTheShallows) {
    Log::SetQuiet(true);
    Runtime rt;
    std::string error;
    auto course = LoadCourseContent("courses/Island.json", &error);
    ASSERT_TRUE(course) << error;
    IslandDressing::Options o;
    o.clouds = o.buoys = o.vegetation = false;
    IslandDressing::Dress(rt, o);
    const IslandTerrain terrain = IslandTerrain::Generate({});

    GameObject* lantern = rt.Find("Lantern");
    ASSERT_NE(lantern, nullptr);
    const Vec3 lamp = lantern->transform().TransformPoint({0, 15.4f, 0}); // the lamp in the lantern room
    EXPECT_GT(lamp.y, terrain.maxHeight() + 5) << "the lantern stands above the island's peak";
    for (const CourseWaypoint& w : course->waypoints) {
        // A driver's eye over the gate; the line to the lantern clears the land all the way.
        const Vec3 eye = w.point + Vec3(0, 1.5f, 0);
        float clearance = 1e9f;
        for (int k = 1; k < 200; ++k) {
            const Vec3 p = Vec3::Lerp(eye, lamp, static_cast<float>(k) / 200.0f);
            clearance = std::min(clearance, p.y - terrain.HeightAt(p.x, p.z));
        }
        EXPECT_GT(clearance, 0.0f) << "gate " << w.index << " does not see the lighthouse";
    }

    GameObject* rocks = rt.Find("Rocks");
    ASSERT_NE(rocks, nullptr);
    EXPECT_GT(rocks->transform().childCount(), 10);
    for (Transform* r : rocks->transform().children()) {
        const Vec3 p = r->position();
        EXPECT_LT(-terrain.HeightAt(p.x, p.z), IslandLevel::Options{}.minDepth)
            << "a rock where the boats may plan a path";
    }
}
