// Queries: raycasts with layer masks, closest points, height-field sampling, bounds.
#include <cmath>

#include "PhysicsFixture.h"

using namespace Skerrow;
using namespace Skerrow::Test;

using Queries = PhysicsFixture;

TEST_F(Queries, RaycastHonoursLayersAndTriggers) {
    GameObject& seabed = StaticBox("seabed", {0, -5.5f, 0}, {50, 1, 50});
    seabed.SetLayer(10);
    Rigidbody& boat = DynamicBox("boat", {0, 0, 0}, {2, 1, 4});
    boat.SetUseGravity(false);
    GameObject& gate = StaticBox("gate", {0, 3, 0}, {4, 1, 4});
    gate.GetComponent<BoxCollider>()->SetIsTrigger(true);

    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({0.5f, 10, 0.5f}, {0, -2, 0}, hit));
    EXPECT_EQ(hit.collider, boat.gameObject().GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, &boat);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    ExpectNear(hit.normal, {0, 1, 0}, 1e-4f);

    ASSERT_TRUE(world.Raycast({0.5f, 10, 0.5f}, {0, -1, 0}, hit, INFINITY, LayerMask{1} << 10));
    EXPECT_EQ(hit.collider, seabed.GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.point.y, -5.0f, 1e-3f);

    ASSERT_TRUE(world.Raycast({0.5f, 10, 0.5f}, {0, -1, 0}, hit, INFINITY, ~LayerMask{0}, true));
    EXPECT_EQ(hit.collider, gate.GetComponent<BoxCollider>());

    EXPECT_FALSE(world.Raycast({0.5f, 10, 0.5f}, {0, -1, 0}, hit, 5.0f)); // too short
    EXPECT_FALSE(world.Raycast({0.5f, 10, 0.5f}, {0, 0, 0}, hit));        // no direction
    EXPECT_FALSE(world.Raycast({0.5f, 10, 0.5f}, {0, 1, 0}, hit));
}

TEST_F(Queries, HeightfieldRaysMeetTheSampledSurface) {
    // An uneven field: ray hits and SampleHeight must agree, also inside sloped cells, which
    // shows both split each cell along the same diagonal.
    GameObject& terrain = rt.CreateObject("terrain");
    terrain.transform().SetPosition({-8, -1, -6});
    std::vector<float> h(9 * 7);
    for (int z = 0; z < 7; ++z)
        for (int x = 0; x < 9; ++x)
            h[z * 9 + x] = 2.0f * std::sin(0.9f * x) * std::cos(1.3f * z) + 0.3f * x;
    auto& field = terrain.AddComponent<HeightfieldCollider>();
    field.SetHeights(9, 7, h, {16, 12});
    EXPECT_EQ(field.spacing(), Vec2(2, 2));

    for (const Vec3 p : {Vec3{-7.3f, 0, -5.1f}, Vec3{0.9f, 0, 0.2f}, Vec3{3.4f, 0, 4.7f},
                         Vec3{7.5f, 0, -0.6f}, Vec3{-2.5f, 0, 2.5f}}) {
        RaycastHit hit;
        ASSERT_TRUE(world.Raycast({p.x, 50, p.z}, {0, -1, 0}, hit)) << p.x << "," << p.z;
        EXPECT_EQ(hit.collider, &field);
        EXPECT_NEAR(hit.point.y, field.SampleHeight(p), 2e-3f) << p.x << "," << p.z;
    }
    // A grid sample is exact, in absolute heights plus the object's height.
    EXPECT_NEAR(field.SampleHeight({-8 + 2 * 3, 0, -6 + 2 * 4}), h[4 * 9 + 3] - 1, 1e-5f);
    const Bounds b = field.bounds();
    EXPECT_NEAR(b.min().x, -8, 1e-5f);
    EXPECT_NEAR(b.max().z, 6, 1e-5f);
}

TEST_F(Queries, BadHeightfieldOrMeshStaysEmpty) {
    GameObject& go = rt.CreateObject("bad");
    auto& field = go.AddComponent<HeightfieldCollider>();
    field.SetHeights(3, 3, {1, 2, 3}, {10, 10}); // too few heights
    EXPECT_TRUE(field.empty());
    field.SetHeights(2, 2, {0, NAN, 0, 0}, {10, 10}); // a NaN reads as 0
    EXPECT_FALSE(field.empty());
    EXPECT_EQ(field.heights()[1], 0.0f);
    auto& mesh = go.AddComponent<MeshCollider>();
    mesh.SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2}); // index out of range
    EXPECT_TRUE(mesh.empty());
    Steps(1);
    EXPECT_EQ(world.staticCount(), 1); // only the valid field
}

TEST_F(Queries, ClosestPointOnRotatedScaledBox) {
    GameObject& go = StaticBox("box", {10, 0, 0}, {2, 2, 2}, Quat::Euler(0, 90, 0));
    go.transform().SetLocalScale({1, 1, 3}); // 2 x 2 x 6 m, long axis along world x
    auto& box = *go.GetComponent<BoxCollider>();
    box.SetCenter({0, 0.5f, 0});
    // Inside: the point itself.
    ExpectNear(box.ClosestPoint({12, 1, 0.5f}), {12, 1, 0.5f}, 1e-5f);
    // Outside along the long axis and above.
    ExpectNear(box.ClosestPoint({20, 5, 0}), {13, 1.5f, 0}, 1e-4f);
    // Placed at the origin with no rotation, as buoyancy slices it: the long axis is local z.
    ExpectNear(box.ClosestPoint({0, 0, 10}, Vec3::Zero(), Quat::Identity()), {0, 0, 3}, 1e-5f);
    ExpectNear(Physics::ClosestPoint({5, 0, 0}, box, Vec3::Zero(), Quat::Identity()), {1, 0, 0}, 1e-5f);
    const Bounds b = box.bounds();
    ExpectNear(b.min(), {7, -0.5f, -1}, 1e-4f);
    ExpectNear(b.max(), {13, 1.5f, 1}, 1e-4f);
}

TEST_F(Queries, ScaledBoxCollidesAtItsScaledSize) {
    GameObject& ground = StaticBox("ground", {0, -1, 0}, {10, 1, 10});
    ground.transform().SetLocalScale({1, 2, 1}); // 2 m thick: top at y = 0
    Rigidbody& box = DynamicBox("box", {0, 3, 0});
    box.transform().SetLocalScale({1, 0.5f, 1}); // 0.5 m tall
    Steps(200);
    EXPECT_NEAR(box.position().y, 0.25f, 0.03f);
}

TEST_F(Queries, MovesAfterStepsReachTheSimulation) {
    // The world looks again only at objects whose transforms changed, and not at its own
    // copy-back of the bodies: moves of ancestors, of colliders on a body right after a step,
    // and re-parents must all still be taken in.
    Rigidbody& a = FreeBox("a", {0, 0, 0});
    Rigidbody& b = FreeBox("b", {20, 0, 0});
    a.SetVelocity({0, 0, 0.01f}); // a moving body: its copy-back changes a transform every step
    GameObject& holder = rt.CreateObject("holder");
    holder.transform().SetPosition({-20, 0, 0});
    GameObject& rock = rt.CreateObject("rock");
    rock.transform().SetParent(&holder.transform(), false);
    rock.AddComponent<BoxCollider>();
    GameObject& fin = rt.CreateObject("fin");
    fin.transform().SetParent(&a.transform(), false);
    fin.transform().SetLocalPosition({0, 0, 3});
    auto& finBox = fin.AddComponent<BoxCollider>();
    Steps(2);

    const auto hitAt = [&](float x, float z) -> const Collider* {
        RaycastHit hit;
        return world.Raycast({x, 10, z}, {0, -1, 0}, hit) ? hit.collider : nullptr;
    };
    // A static collider whose parent moves.
    holder.transform().SetPosition({-20, 0, 10});
    EXPECT_EQ(hitAt(-20, 10), rock.GetComponent<BoxCollider>());
    EXPECT_EQ(hitAt(-20, 0), nullptr);

    // A collider moved on its body just after a step, taken in by the next step.
    fin.transform().SetLocalPosition({0, 0, -3});
    Steps(1);
    EXPECT_EQ(hitAt(0, -3 + a.position().z), &finBox);
    ExpectNear(a.centerOfMass(), {0, 0, -1.5f}, 1e-5f);

    // Re-parented onto the other body: it leaves the first one's compound.
    fin.transform().SetParent(&b.transform(), false);
    fin.transform().SetLocalPosition({0, 0, 3});
    EXPECT_EQ(finBox.attachedRigidbody(), &b);
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({20, 10, 3}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody, &b);
    ExpectNear(a.centerOfMass(), Vec3::Zero(), 1e-5f);
    Steps(2);

    // A body whose parent moves follows it, with its colliders.
    GameObject& dock = rt.CreateObject("dock");
    b.transform().SetParent(&dock.transform());
    Steps(2);
    dock.transform().SetPosition({0, 0, 50});
    ExpectNear(b.position(), {20, 0, 50}, 1e-5f);
    EXPECT_EQ(hitAt(20, 53), &finBox);
    Steps(1);
    ExpectNear(b.transform().position(), {20, 0, 50}, 1e-5f);
}
