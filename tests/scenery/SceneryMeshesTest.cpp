// The props' meshes face the way their normals say: props are drawn with back faces culled.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "scenery/SceneryMeshes.h"

using namespace Skerrow;

TEST(SceneryMeshes, EveryPropTriangleIsClockwiseSeenFromItsNormalsSide) {
    const struct {
        const char* name;
        std::function<std::shared_ptr<Mesh>()> make;
    } props[] = {
        {"buoy", [] { return SceneryMeshes::Buoy(); }},
        {"windsurfer",
         [] {
             return SceneryMeshes::Windsurfer({1, 0.5f, 0, 1});
         }},
        {"lighthouse tower", [] { return SceneryMeshes::LighthouseTower(); }},
        {"lighthouse lamp", [] { return SceneryMeshes::LighthouseLamp(); }},
        {"pier section", [] { return SceneryMeshes::PierSection(); }},
        {"boat lamps", [] { return SceneryMeshes::BoatLamps(4.6f, 1.9f); }},
    };
    for (const auto& p : props) {
        const auto mesh = p.make();
        const auto& v = mesh->vertices();
        const auto& n = mesh->normals();
        const auto tris = mesh->triangles();
        ASSERT_FALSE(tris.empty()) << p.name;
        int against = 0;
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            const Vec3 a = v[tris[i]], b = v[tris[i + 1]], c = v[tris[i + 2]];
            // The same sense as the terrain's: the cross product of the edges points at the viewer.
            if (Vec3::Dot(Vec3::Cross(b - a, c - a), n[tris[i]]) <= 0) ++against;
        }
        EXPECT_EQ(against, 0) << p.name << ": triangles wound against their normals";
    }
}
