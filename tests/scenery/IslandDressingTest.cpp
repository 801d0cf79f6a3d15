// The Island's dressing: a landmark the whole course can see, rocks only where no boat goes, and
// nothing of it in a race without a picture.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "race/CourseData.h"
#include "scenery/IslandDressing.h"
#include "scenery/IslandLevel.h"

using namespace Skerrow;

TEST(IslandDressing, TheLanternShowsFromEveryGateAndTheRocksStayInTheShallows) {
    Log::SetQuiet(true);
    Runtime rt;
    std::string error;
    auto course = LoadCourseContent("courses/Island.json", &error);
    ASSERT_TRUE(course) << error;
    const IslandTerrain terrain = IslandTerrain::Generate({});
    const IslandDressing::Objects d = IslandDressing::Build(rt, rt.activeScene(), terrain);
    ASSERT_NE(d.lamp, nullptr);
    const Vec3 lamp = d.lamp->transform().position() + Vec3(0, 1.3f, 0);
    EXPECT_GT(lamp.y, terrain.maxHeight() + 5) << "the lantern stands above the island's peak";
    for (const CourseWaypoint& w : course->waypoints) {
        // A driver's eye over the gate; the line to the lantern clears the land all the way.
        const Vec3 eye = w.point + Vec3(0, 1.5f, 0);
        float worst = 1e9f;
        for (int k = 1; k < 200; ++k) {
            const Vec3 p = Vec3::Lerp(eye, lamp, static_cast<float>(k) / 200.0f);
            worst = std::min(worst, p.y - terrain.HeightAt(p.x, p.z));
        }
        EXPECT_GT(worst, 0.0f) << "gate " << w.index << " does not see the lighthouse";
    }
    ASSERT_GT(d.rockCount, 10);
    int rocks = 0;
    for (Transform* r : d.rocks->transform().children()) {
        const Vec3 p = r->position();
        const float depth = -terrain.HeightAt(p.x, p.z);
        EXPECT_LT(depth, IslandLevel::Options{}.minDepth) << "a rock where the boats may plan a path";
        ++rocks;
    }
    EXPECT_EQ(rocks, d.rockCount);
}

TEST(IslandDressing, OnlyALevelThatIsDrawnIsDressed) {
    Log::SetQuiet(true);
    for (bool drawn : {false, true}) {
        Runtime rt;
        IslandLevel::Options o;
        o.renderMesh = drawn;
        o.tileSamples = 128;
        IslandLevel::Build(rt, rt.activeScene(), o);
        EXPECT_EQ(rt.Find("Lighthouse") != nullptr, drawn);
        EXPECT_EQ(rt.Find("Rocks") != nullptr, drawn);
    }
}
