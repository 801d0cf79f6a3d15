// Rigid bodies: resting contact, force modes, torques, centre of mass, drag, teleports.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "PhysicsFixture.h"

using namespace Skerrow;
using namespace Skerrow::Test;

namespace {

struct GroundCase {
    const char* name;
    std::function<void(Runtime&)> build;
    float restY; // where a 1 m box's centre comes to rest
};
void PrintTo(const GroundCase& c, std::ostream* os) {
    *os << c.name;
}

void BuildBoxGround(Runtime& rt) {
    auto& g = rt.CreateObject("ground");
    g.transform().SetPosition({0, -0.5f, 0});
    g.AddComponent<BoxCollider>().SetSize({20, 1, 20});
}

void BuildHeightfieldGround(Runtime& rt) {
    // Flat at 1 m except a 5 m ridge on the far edge: the heights span 1..5, so a field that was
    // centred on its middle height instead of taken as absolute would put the ground at 3 m.
    auto& g = rt.CreateObject("terrain");
    g.transform().SetPosition({-10, 0, -10});
    std::vector<float> h(11 * 11, 1.0f);
    for (int x = 0; x < 11; ++x)
        h[10 * 11 + x] = 5.0f;
    g.AddComponent<HeightfieldCollider>().SetHeights(11, 11, h, {20, 20});
}

void BuildMeshGround(Runtime& rt) {
    auto& g = rt.CreateObject("mesh");
    g.transform().SetPosition({0, 0.25f, 0});
    g.AddComponent<MeshCollider>().SetMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}},
                                           {0, 1, 2, 0, 2, 3});
}

class RestOnGround : public PhysicsFixture, public ::testing::WithParamInterface<GroundCase> {};

} // namespace

TEST_P(RestOnGround, FallingBoxComesToRest) {
    GetParam().build(rt);
    Rigidbody& box = DynamicBox("box", {0.3f, 4, -0.2f});
    Steps(250); // 5 s
    EXPECT_NEAR(box.position().y, GetParam().restY, 0.03f);
    EXPECT_NEAR(box.transform().position().y, GetParam().restY, 0.03f);
    EXPECT_LT(box.velocity().Length(), 0.05f);
    EXPECT_LT(box.angularVelocity().Length(), 0.05f);
    EXPECT_NEAR(box.position().x, 0.3f, 0.05f);
    EXPECT_EQ(world.staticCount(), 1);
    EXPECT_EQ(world.bodyCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Grounds, RestOnGround,
                         ::testing::Values(GroundCase{"Box", BuildBoxGround, 0.5f},
                                           GroundCase{"Heightfield", BuildHeightfieldGround, 1.5f},
                                           GroundCase{"Mesh", BuildMeshGround, 0.75f}),
                         [](const auto& c) { return std::string(c.param.name); });

using Bodies = PhysicsFixture;

TEST_F(Bodies, BodyCrossingDeepWaterStillMeetsTheShore) {
    // A sea bed 20 m down with a bank rising to 2 m above the water at x >= 60: the body sails
    // over deep water first (where the narrow phase against the bed is skipped), then meets the
    // bank.
    auto& g = rt.CreateObject("sea bed");
    g.transform().SetPosition({-100, 0, -20});
    constexpr int kW = 101, kL = 21; // 2 m spacing: x from -100 to 100, z from -20 to 20
    std::vector<float> h(kW * kL, -20.0f);
    for (int j = 0; j < kL; ++j)
        for (int i = 0; i < kW; ++i)
            if (-100 + 2 * i >= 60) h[j * kW + i] = 2.0f;
    g.AddComponent<HeightfieldCollider>().SetHeights(kW, kL, h, {200, 40});
    Rigidbody& sailing = FreeBox("sailing", {-80, 0.5f, 0}, {2, 1, 4}, 10);
    sailing.SetVelocity({12, 0, 0});
    Steps(600); // 12 s: 144 m of open water would take the body well past the bank
    EXPECT_LT(sailing.position().x, 60.0f);
    EXPECT_GT(sailing.position().x, 55.0f);
}

TEST_F(Bodies, ForceModesAndMass) {
    struct Case {
        ForceMode mode;
        float mass;
        float dv; // expected velocity change along x after one step
    };
    const Case cases[] = {
        {ForceMode::Force, 2, 10.0f / 2 * kDt},    {ForceMode::Force, 5, 10.0f / 5 * kDt},
        {ForceMode::Acceleration, 2, 10.0f * kDt}, {ForceMode::Acceleration, 5, 10.0f * kDt},
        {ForceMode::Impulse, 2, 10.0f / 2},        {ForceMode::VelocityChange, 5, 10.0f},
    };
    float x = 0;
    for (const Case& c : cases) {
        Rigidbody& rb = FreeBox("b", {x += 5, 0, 0}, {1, 1, 1}, c.mass);
        rb.AddForce({10, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb.velocity().x, c.dv, 1e-4f)
            << "mode " << static_cast<int>(c.mode) << " mass " << c.mass;
        // Force and acceleration act on one step only.
        Steps(1);
        EXPECT_NEAR(rb.velocity().x, c.dv, 1e-4f);
        rt.Destroy(rb.gameObject());
    }
}

TEST_F(Bodies, ForcesAtPositionsInOneCallMatchOneCallEachToTheBit) {
    // Off-centre forces that also turn the body, one pair not finite (skipped, with a warning).
    const std::vector<Vec3> forces = {
        {3, 40, -1}, {-2, 35.5f, 0.25f}, {0.1f, 1e-3f, 7}, {NAN, 0, 0}, {5, 9, 2}};
    const std::vector<Vec3> points = {
        {0.4f, -0.2f, 1.1f}, {-0.45f, 0.1f, -1.3f}, {0, 0.5f, 0}, {0, 0, 0}, {0.3f, 0.3f, -0.7f}};
    // The same lone body, pushed the two ways one after the other.
    auto run = [&](bool batched) {
        Rigidbody& rb = FreeBox(batched ? "one call" : "a call each", {2, 1, 3}, {1, 0.5f, 3}, 40);
        for (int step = 0; step < 3; ++step) {
            std::vector<Vec3> at = points;
            for (Vec3& p : at)
                p += rb.position();
            if (batched)
                rb.AddForcesAtPositions(forces, at);
            else
                for (size_t i = 0; i < forces.size(); ++i)
                    rb.AddForceAtPosition(forces[i], at[i]);
            Steps(1);
        }
        const std::array<Vec3, 3> state = {rb.position(), rb.velocity(), rb.angularVelocity()};
        rt.Destroy(rb.gameObject());
        Steps(1);
        return state;
    };
    const auto one = run(true), each = run(false);
    EXPECT_GT(one[2].Length(), 0.01f);
    EXPECT_EQ(std::memcmp(one.data(), each.data(), sizeof one), 0);
}

TEST_F(Bodies, PointVelocitiesInOneCallMatchOneCallEachToTheBit) {
    Rigidbody& rb = FreeBox("spinning", {2, 1, 3}, {1, 0.5f, 3}, 40);
    rb.SetVelocity({1.5f, -0.25f, 3});
    rb.SetAngularVelocity({0.7f, -2.1f, 0.35f});
    Steps(1);
    const std::vector<Vec3> points = {
        rb.position(), rb.position() + Vec3(0.4f, -0.2f, 1.1f), {-7, 2.5f, 0.125f}, {1e4f, -3, 2}};
    std::vector<Vec3> batched(points.size() - 1, Vec3(9, 9, 9)); // shorter: only that many are written
    rb.GetPointVelocities(points, batched);
    for (size_t i = 0; i < batched.size(); ++i) {
        const Vec3 each = rb.GetPointVelocity(points[i]);
        EXPECT_EQ(std::memcmp(&batched[i], &each, sizeof each), 0) << "point " << i;
    }
    EXPECT_GT((batched[2] - batched[0]).Length(), 1.0f); // the turning counts
}

TEST_F(Bodies, RelativeTorqueActsInBodyAxesWhateverTheInertia) {
    // Yawed 90 degrees: the body's forward (+z) axis points along world +x.
    const Quat yaw = Quat::Euler(0, 90, 0);
    float x = 0;
    for (const Vec3 size : {Vec3{1, 1, 1}, Vec3{2, 0.5f, 4}}) {
        Rigidbody& rb = FreeBox("b", {x += 10, 0, 0}, size, 7);
        rb.SetRotation(yaw);
        rb.AddRelativeTorque({0, 0, 3}, ForceMode::Acceleration);
        Steps(1);
        ExpectNear(rb.angularVelocity(), yaw * Vec3{0, 0, 3 * kDt}, 1e-4f);
        ExpectNear(rb.angularVelocity(), {3 * kDt, 0, 0}, 1e-4f);
        rt.Destroy(rb.gameObject());
    }
    // In force mode the inertia counts: a 1 m cube of 6 kg has I = 1 kg·m² about each axis.
    Rigidbody& cube = FreeBox("cube", {-10, 0, 0}, {1, 1, 1}, 6);
    cube.AddTorque({0, 2, 0});
    Steps(1);
    ExpectNear(cube.angularVelocity(), {0, 2 * kDt, 0}, 1e-4f);
}

TEST_F(Bodies, EngineStyleThrustAndTurnFollowTheHull) {
    // What the outboard motor does each step: thrust along the flattened forward axis and a yaw
    // plus roll in body axes, both in the mass-free mode.
    Rigidbody& rb = FreeBox("hull", {0, 0, 0}, {1.5f, 0.6f, 4}, 300);
    rb.SetRotation(Quat::Euler(0, 30, 0));
    Vec3 f = rb.transform().forward();
    f.y = 0;
    rb.AddForce(f.Normalized() * 4, ForceMode::Acceleration);
    rb.AddRelativeTorque(Vec3{0, 5, -2.5f}, ForceMode::Acceleration);
    Steps(1);
    ExpectNear(rb.velocity(), f.Normalized() * 4 * kDt, 1e-4f);
    ExpectNear(rb.transform().InverseTransformDirection(rb.angularVelocity()), Vec3{0, 5, -2.5f} * kDt,
               1e-4f);
}

TEST_F(Bodies, CentreOfMassOffset) {
    Rigidbody& rb = FreeBox("b", {1, 2, 3});
    EXPECT_EQ(rb.centerOfMass(), Vec3::Zero());
    rb.SetCenterOfMass({0, -0.4f, 0});
    ExpectNear(rb.worldCenterOfMass(), {1, 1.6f, 3}, 1e-5f);
    // The body still sits where its object is.
    ExpectNear(rb.position(), {1, 2, 3}, 1e-5f);
    // A push at the centre of mass only translates...
    rb.AddForceAtPosition({1, 0, 0}, rb.worldCenterOfMass(), ForceMode::Impulse);
    ExpectNear(rb.angularVelocity(), Vec3::Zero(), 1e-6f);
    // ...one at the box centre, 0.4 m above it, also turns it: tau = r x F = (0, 0, -0.4), about
    // an axis whose inertia is 1/6 + 0.4².
    rb.AddForceAtPosition({1, 0, 0}, {1, 2, 3}, ForceMode::Impulse);
    ExpectNear(rb.angularVelocity(), {0, 0, -0.4f / (1.0f / 6 + 0.16f)}, 1e-4f);
    ExpectNear(rb.velocity(), {2, 0, 0}, 1e-5f);
    // The velocity of the material at a point follows the spin about the centre of mass.
    const Vec3 p = rb.worldCenterOfMass() + Vec3{0, 1, 0};
    ExpectNear(rb.GetPointVelocity(p), rb.velocity() + Vec3::Cross(rb.angularVelocity(), {0, 1, 0}), 1e-5f);
}

TEST_F(Bodies, CompoundOfChildBoxesIsOneBody) {
    // A hull of two boxes on child objects: one body, its centre of mass at the volume centroid.
    GameObject& root = rt.CreateObject("boat");
    root.transform().SetPosition({0, 5, 0});
    GameObject& a = rt.CreateObject("a");
    a.transform().SetParent(&root.transform(), false);
    a.transform().SetLocalPosition({-1, 0, 0});
    a.AddComponent<BoxCollider>();
    GameObject& b = rt.CreateObject("b");
    b.transform().SetParent(&root.transform(), false);
    b.transform().SetLocalPosition({1, 0, 0});
    b.AddComponent<BoxCollider>().SetSize({2, 2, 2});
    Rigidbody& rb = root.AddComponent<Rigidbody>();
    EXPECT_EQ(world.bodyCount(), 1);
    EXPECT_EQ(world.staticCount(), 0);
    ExpectNear(rb.centerOfMass(), {(-1.0f + 8.0f) / 9.0f, 0, 0}, 1e-5f);
    EXPECT_EQ(a.GetComponent<BoxCollider>()->attachedRigidbody(), &rb);

    BuildBoxGround(rt);
    Steps(250);
    // The bigger box reaches 1 m below the root: that is where it rests.
    EXPECT_NEAR(root.transform().position().y, 1.0f, 0.03f);
    EXPECT_LT(rb.velocity().Length(), 0.05f);
    // The children ride along.
    EXPECT_NEAR(b.transform().position().y, 1.0f, 0.03f);
}

TEST_F(Bodies, DragIsADampingPerStep) {
    Rigidbody& rb = FreeBox("b", {0, 0, 0});
    rb.SetDrag(2);
    rb.SetAngularDrag(3);
    rb.SetVelocity({10, 0, 0});
    rb.SetAngularVelocity({0, 1, 0});
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, 10 / (1 + kDt * 2), 1e-4f);
    EXPECT_NEAR(rb.angularVelocity().y, 1 / (1 + kDt * 3), 1e-5f);
}

TEST_F(Bodies, GravitySwitchAndKinematic) {
    world.SetGravity({0, -5, 0});
    Rigidbody& falls = DynamicBox("falls", {0, 10, 0});
    Rigidbody& floats = DynamicBox("floats", {5, 10, 0});
    floats.SetUseGravity(false);
    Rigidbody& kin = DynamicBox("kin", {10, 10, 0});
    kin.SetIsKinematic(true);
    kin.AddForce({100, 0, 0});
    Steps(10);
    EXPECT_NEAR(falls.velocity().y, -5 * 10 * kDt, 1e-3f);
    EXPECT_EQ(floats.velocity(), Vec3::Zero());
    ExpectNear(kin.position(), {10, 10, 0}, 1e-6f);
    // A kinematic body follows its transform.
    kin.transform().SetPosition({10, 3, 0});
    Steps(1);
    ExpectNear(kin.position(), {10, 3, 0}, 1e-6f);
}

TEST_F(Bodies, NeverSleepsAfterRest) {
    BuildBoxGround(rt);
    Rigidbody& rb = DynamicBox("box", {0, 0.6f, 0});
    Steps(300); // 6 s at rest, past any sleeping threshold
    rb.AddForce({0, 0, 50}, ForceMode::Force);
    Steps(1);
    EXPECT_GT(rb.velocity().z, 0.1f);
}

TEST_F(Bodies, TeleportThroughTransformOrBody) {
    Rigidbody& rb = FreeBox("b", {0, 0, 0});
    rb.SetVelocity({1, 0, 0});
    Steps(1);
    // Game code moves the transform (a reset): the body continues from there, velocity kept.
    rb.transform().SetPositionAndRotation({50, 2, -3}, Quat::Euler(0, 90, 0));
    ExpectNear(rb.position(), {50, 2, -3}, 1e-5f); // auto-sync takes the move in at once
    Steps(1);
    ExpectNear(rb.position(), {50 + kDt, 2, -3}, 1e-4f);
    EXPECT_LT(Quat::Angle(rb.rotation(), Quat::Euler(0, 90, 0)), 0.01f);

    // With auto-sync off the body sees the move only at SyncTransforms (or the next step).
    world.SetAutoSyncTransforms(false);
    const Vec3 before = rb.position();
    rb.transform().SetPosition({0, 0, 0});
    ExpectNear(rb.position(), before, 1e-6f);
    world.SyncTransforms();
    ExpectNear(rb.position(), {0, 0, 0}, 1e-6f);
    world.SetAutoSyncTransforms(true);

    // The boat reset: stop, place, face along the course.
    rb.SetVelocity(Vec3::Zero());
    rb.SetAngularVelocity(Vec3::Zero());
    rb.SetPosition({7, 1, 7});
    rb.SetRotation(Quat::Euler(0, 180, 0));
    Steps(3);
    ExpectNear(rb.transform().position(), {7, 1, 7}, 1e-5f);
    EXPECT_LT(Quat::Angle(rb.transform().rotation(), Quat::Euler(0, 180, 0)), 0.01f);
}

TEST_F(Bodies, SameInputsSameResults) {
    auto run = [] {
        Runtime local;
        BuildHeightfieldGround(local);
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 4; ++i) {
            auto& go = local.CreateObject("b");
            go.transform().SetPositionAndRotation({i * 1.1f - 2, 3.0f + i, 0.3f * i},
                                                  Quat::Euler(10.0f * i, 20, 5));
            go.AddComponent<BoxCollider>().SetSize({1, 0.5f, 2});
            auto& rb = go.AddComponent<Rigidbody>();
            rb.SetMass(1 + i);
            rb.AddTorque({1, 2, 3}, ForceMode::Impulse);
            bodies.push_back(&rb);
        }
        for (int f = 0; f < 200; ++f)
            local.Frame(1.0f / 60.0f);
        std::vector<float> out;
        for (auto* rb : bodies)
            for (float v : {rb->position().x, rb->position().y, rb->position().z, rb->rotation().w})
                out.push_back(v);
        return out;
    };
    EXPECT_EQ(run(), run());
}

TEST_F(Bodies, BadValuesAreRefused) {
    Rigidbody& rb = FreeBox("b", {0, 0, 0});
    rb.SetMass(NAN);
    EXPECT_EQ(rb.mass(), 1.0f);
    rb.SetMass(-3);
    EXPECT_GT(rb.mass(), 0.0f);
    rb.SetMass(1);
    rb.AddForce({NAN, 0, 0}, ForceMode::Impulse);
    rb.SetVelocity({INFINITY, 0, 0});
    Steps(1);
    EXPECT_EQ(rb.velocity(), Vec3::Zero());
    EXPECT_TRUE(std::isfinite(rb.position().x));
}

TEST_F(Bodies, ShapeChangesRebuildTheBodyAndKeepItsMotion) {
    Rigidbody& rb = FreeBox("b", {0, 0, 0});
    rb.SetVelocity({1, 2, 3});
    Steps(1);
    // A second box on a child: the centre of mass moves to the volume centroid.
    GameObject& child = rt.CreateObject("extra");
    child.transform().SetParent(&rb.transform(), false);
    child.transform().SetLocalPosition({3, 0, 0});
    auto& extra = child.AddComponent<BoxCollider>();
    ExpectNear(rb.centerOfMass(), {1.5f, 0, 0}, 1e-5f);
    ExpectNear(rb.velocity(), {1, 2, 3}, 1e-5f);
    extra.SetSize({2, 1, 1});
    ExpectNear(rb.centerOfMass(), {2, 0, 0}, 1e-5f);
    // Without its body the colliders are static scenery; with it back they move again.
    rb.SetEnabled(false);
    EXPECT_EQ(world.staticCount(), 2);
    EXPECT_EQ(world.bodyCount(), 0);
    rb.SetEnabled(true);
    EXPECT_EQ(world.staticCount(), 0);
    ExpectNear(rb.velocity(), {1, 2, 3}, 1e-5f);
    rt.Destroy(child);
    Steps(1);
    ExpectNear(rb.centerOfMass(), Vec3::Zero(), 1e-5f);
    EXPECT_EQ(world.bodyCount(), 1);
}

TEST_F(Bodies, SkewedCompoundKeepsItsPoseAndMassFreeTorque) {
    // Boxes on a diagonal: the principal axes are not the object's axes.
    GameObject& root = rt.CreateObject("skewed");
    root.transform().SetPositionAndRotation({2, 3, 4}, Quat::Euler(10, 20, 30));
    for (const Vec3 p : {Vec3{-1, 0, -1}, Vec3{1, 0.5f, 1}}) {
        GameObject& part = rt.CreateObject("part");
        part.transform().SetParent(&root.transform(), false);
        part.transform().SetLocalPosition(p);
        part.AddComponent<BoxCollider>().SetSize({1, 0.5f, 2});
    }
    Rigidbody& rb = root.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetAngularDrag(0);
    EXPECT_GT(Quat::Angle(rb.inertiaTensorRotation(), Quat::Identity()), 1.0f);
    Steps(10);
    ExpectNear(root.transform().position(), {2, 3, 4}, 1e-5f);
    EXPECT_LT(Quat::Angle(root.transform().rotation(), Quat::Euler(10, 20, 30)), 0.01f);
    ExpectNear(rb.position(), {2, 3, 4}, 1e-5f);

    rb.AddRelativeTorque({0, 2, 0}, ForceMode::Acceleration);
    Steps(1);
    ExpectNear(rb.transform().InverseTransformDirection(rb.angularVelocity()), {0, 2 * kDt, 0}, 1e-4f);
}
