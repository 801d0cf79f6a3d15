// Trigger volumes: one report per entry to both sides, on real overlap of rotated boxes.
#include <cmath>

#include "PhysicsFixture.h"

using namespace Skerrow;
using namespace Skerrow::Test;

namespace {

struct Recorder : Component {
    std::vector<Collider*> entered;
    std::function<void(Collider&)> onEnter;
    void OnTriggerEnter(Collider& other) override {
        entered.push_back(&other);
        if (onEnter) onEnter(other);
    }
};

struct Triggers : PhysicsFixture {
    // A course gate: a 2 m cube turned 45 degrees about y, so its bounding box reaches √2 m out
    // along x and z while the box itself only reaches that far along the diagonals.
    GameObject& gate = StaticBox("gate", {0, 0, 0}, {2, 2, 2}, Quat::Euler(0, 45, 0));
    BoxCollider& gateBox = *gate.GetComponent<BoxCollider>();
    Recorder& gateRec = gate.AddComponent<Recorder>();

    Triggers() {
        gate.SetTag("waypoint");
        gateBox.SetIsTrigger(true);
    }

    /// A small free body that glides along `velocity` from `start`.
    Rigidbody& Glider(const Vec3& start, const Vec3& velocity, const Vec3& size = {0.2f, 0.2f, 0.2f}) {
        Rigidbody& rb = FreeBox("glider", start, size);
        rb.SetVelocity(velocity);
        return rb;
    }
};

} // namespace

TEST_F(Triggers, EntryIsReportedOnceToBothSides) {
    Rigidbody& body = Glider({0, 0, -4}, {0, 0, 5});
    Recorder& bodyRec = body.gameObject().AddComponent<Recorder>();
    Recorder& off = body.gameObject().AddComponent<Recorder>();
    off.SetEnabled(false);
    EXPECT_EQ(world.triggerCount(), 1);

    Steps(80); // 8 m: through the gate and out, staying inside for several steps
    ASSERT_EQ(gateRec.entered.size(), 1u);
    EXPECT_EQ(gateRec.entered[0], body.gameObject().GetComponent<BoxCollider>());
    ASSERT_EQ(bodyRec.entered.size(), 1u);
    EXPECT_EQ(bodyRec.entered[0], &gateBox);
    EXPECT_TRUE(bodyRec.entered[0]->gameObject().CompareTag("waypoint"));
    EXPECT_TRUE(off.entered.empty());
    // Triggers do not collide: the body went straight through at its speed.
    EXPECT_NEAR(body.velocity().z, 5, 1e-4f);

    // Back again: a new entry.
    body.SetVelocity({0, 0, -5});
    Steps(80);
    EXPECT_EQ(gateRec.entered.size(), 2u);
    EXPECT_EQ(bodyRec.entered.size(), 2u);
}

TEST_F(Triggers, PassingTheBoundingBoxCornerIsNoEntry) {
    // Along the line x + z = 2.01, parallel to the gate's face: the body's nearest corner stays at
    // x + z = 1.81 > √2, yet its box passes through the gate's bounding box around (1, 0, 1).
    Rigidbody& miss = Glider({-1, 0, 3.01f}, Vec3{1, 0, -1} * 5);
    Steps(60);
    EXPECT_GT(miss.position().x, 2.5f); // it went all the way past
    EXPECT_TRUE(gateRec.entered.empty());

    // The same path moved 0.3 m closer cuts the corner of the real box.
    Rigidbody& hit = Glider({-1.3f, 0, 2.71f}, Vec3{1, 0, -1} * 5);
    Steps(60);
    ASSERT_EQ(gateRec.entered.size(), 1u);
    EXPECT_EQ(gateRec.entered[0]->attachedRigidbody(), &hit);
}

TEST_F(Triggers, CompoundBodyIsOneEntry) {
    // A hull of two boxes that both overlap the gate at once still enters once.
    GameObject& root = rt.CreateObject("boat");
    root.transform().SetPosition({0, 0, -4});
    for (float x : {-0.3f, 0.3f}) {
        GameObject& part = rt.CreateObject("part");
        part.transform().SetParent(&root.transform(), false);
        part.transform().SetLocalPosition({x, 0, 0});
        part.AddComponent<BoxCollider>().SetSize({0.5f, 0.5f, 1.5f});
    }
    Rigidbody& rb = root.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetVelocity({0, 0, 5});
    Recorder& boatRec = root.AddComponent<Recorder>();
    Steps(80);
    EXPECT_EQ(gateRec.entered.size(), 1u);
    EXPECT_EQ(boatRec.entered.size(), 1u);
    // Static colliders are never reported.
    StaticBox("rock", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    Steps(2);
    EXPECT_EQ(gateRec.entered.size(), 1u);
}

TEST_F(Triggers, MovedGateUsesItsNewPose) {
    Rigidbody& body = Glider({10, 0, 0}, Vec3::Zero());
    Steps(2);
    EXPECT_TRUE(gateRec.entered.empty());
    gate.transform().SetPosition({10, 0, 0});
    Steps(1);
    EXPECT_EQ(gateRec.entered.size(), 1u);
    (void)body;
}

TEST_F(Triggers, DestroyingEitherSideInTheHandlerIsSafe) {
    // The gate destroys the body (deferred), the body's handler destroys the gate: both still get
    // this entry, neither crashes, and nothing is reported afterwards.
    Rigidbody& body = Glider({0, 0, -1.5f}, {0, 0, 5});
    Recorder& bodyRec = body.gameObject().AddComponent<Recorder>();
    gateRec.onEnter = [&](Collider& other) { rt.Destroy(other.gameObject()); };
    bodyRec.onEnter = [&](Collider& g) { rt.Destroy(g.gameObject()); };
    Steps(10);
    EXPECT_EQ(world.triggerCount(), 0);
    EXPECT_EQ(world.bodyCount(), 0);
    Steps(5);
}

TEST(TriggerTeardown, UnloadingTheSceneFromAHandlerIsSafe) {
    Runtime rt;
    Scene& level = rt.CreateScene("level", 1);
    rt.SetActiveScene(level);
    auto& gate = rt.CreateObject("gate");
    gate.AddComponent<BoxCollider>().SetIsTrigger(true);
    auto& rec = gate.AddComponent<Recorder>();
    auto& car = rt.CreateObject("car");
    car.transform().SetPosition({0, 0, -1.5f});
    car.AddComponent<BoxCollider>();
    auto& rb = car.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetVelocity({0, 0, 5});
    auto& carRec = car.AddComponent<Recorder>(); // must not be called once the scene is gone
    int calls = 0, carCalls = 0;
    carRec.onEnter = [&](Collider&) { ++carCalls; };
    rec.onEnter = [&](Collider&) {
        ++calls;
        rt.UnloadSceneNow(level);
    };
    for (int i = 0; i < 10; ++i)
        rt.Frame(kDt);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(carCalls, 0);
    EXPECT_EQ(rt.System<PhysicsWorld>().bodyCount(), 0);
}

TEST_F(Triggers, DestroyingTheGroundUnderARestingBodyIsSafe) {
    auto& ground = StaticBox("ground", {0, -10.5f, 0}, {20, 1, 20});
    Rigidbody& box = DynamicBox("box", {5, -9.4f, 5});
    Steps(50);
    EXPECT_NEAR(box.position().y, -9.5f, 0.03f);
    rt.Destroy(ground);
    Steps(25);
    EXPECT_LT(box.position().y, -10.0f); // falling again
    EXPECT_EQ(world.staticCount(), 0);
}
