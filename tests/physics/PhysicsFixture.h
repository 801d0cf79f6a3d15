/*
 * Gives each physics test its own runtime and world, builders that place box objects in it, and a
 * stepper that advances it in whole physics steps.
 */
#pragma once
// Small scene builders shared by the physics tests.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"

namespace Skerrow::Test {

constexpr float kDt = 0.02f; // the runtime's default physics step

struct PhysicsFixture : ::testing::Test {
    Runtime rt;
    // Must stay declared after rt, since members initialise in declaration order and this
    // reference is taken from it.
    PhysicsWorld& world = rt.System<PhysicsWorld>();

    PhysicsFixture() { Log::SetQuiet(true); }

    /// Frames of exactly one physics step each.
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            rt.Frame(kDt);
    }

    GameObject& StaticBox(const char* name, const Vec3& pos, const Vec3& size,
                          const Quat& rot = Quat::Identity()) {
        GameObject& go = rt.CreateObject(name);
        go.transform().SetPositionAndRotation(pos, rot);
        go.AddComponent<BoxCollider>().SetSize(size);
        return go;
    }

    // Gravity is left as the component has it; FreeBox turns it off. The collider goes on before
    // the body, and pos is the box's centre: 1 m tall at y = 0.6, its underside is at 0.1.
    Rigidbody& DynamicBox(const char* name, const Vec3& pos, const Vec3& size = {1, 1, 1}, float mass = 1) {
        GameObject& go = rt.CreateObject(name);
        go.transform().SetPosition(pos);
        go.AddComponent<BoxCollider>().SetSize(size);
        Rigidbody& rb = go.AddComponent<Rigidbody>();
        rb.SetMass(mass);
        return rb;
    }

    /// A body floating free: no gravity, no drag.
    Rigidbody& FreeBox(const char* name, const Vec3& pos, const Vec3& size = {1, 1, 1}, float mass = 1) {
        Rigidbody& rb = DynamicBox(name, pos, size, mass);
        rb.SetUseGravity(false);
        rb.SetDrag(0);
        rb.SetAngularDrag(0);
        return rb;
    }
};

// The tolerance holds per axis, so the points may lie up to √3 · tol apart.
inline void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace Skerrow::Test
