// One physics step of a race-sized world: four compound hulls held up by per-voxel forces over the
// Island's height field, with a ring of rotated trigger gates. Also the voxel force loop with
// automatic transform synchronisation on and off, as buoyancy runs it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"
#include "scenery/IslandTerrain.h"

using namespace Skerrow;

namespace {

constexpr int kVoxels = 256; // per hull

struct RaceWorld {
    Runtime rt;
    PhysicsWorld& world = rt.System<PhysicsWorld>();
    std::vector<Rigidbody*> hulls;
    std::vector<Vec3> voxels; // hull-local voxel centres

    RaceWorld() {
        Log::SetQuiet(true);
        const IslandTerrain terrain = IslandTerrain::Generate({});
        GameObject& land = rt.CreateObject("terrain");
        land.transform().SetPosition(terrain.origin());
        const float sx = static_cast<float>(terrain.width() - 1) * terrain.spacing();
        const float sz = static_cast<float>(terrain.depth() - 1) * terrain.spacing();
        land.AddComponent<HeightfieldCollider>().SetHeights(terrain.width(), terrain.depth(),
                                                            terrain.heights(), {sx, sz});
        for (int i = 0; i < 30; ++i) {
            const float a = static_cast<float>(i) / 30 * 2 * Math::PI;
            GameObject& gate = rt.CreateObject("gate");
            gate.SetTag("waypoint");
            gate.transform().SetPositionAndRotation({220 * std::cos(a), 0, 220 * std::sin(a)},
                                                    Quat::Euler(0, -a * Math::Rad2Deg, 0));
            auto& box = gate.AddComponent<BoxCollider>();
            box.SetSize({30, 50, 0.5f});
            box.SetIsTrigger(true);
        }
        for (int b = 0; b < 4; ++b) {
            GameObject& hull = rt.CreateObject("hull");
            hull.transform().SetPosition({220, 0.2f, static_cast<float>(b) * 8 - 12});
            for (const Vec3& part : {Vec3{0, 0, -1}, Vec3{0, 0, 1}, Vec3{0, 0.5f, 0}, Vec3{0, -0.2f, 1.6f}}) {
                GameObject& piece = rt.CreateObject("part");
                piece.transform().SetParent(&hull.transform(), false);
                piece.transform().SetLocalPosition(part);
                piece.AddComponent<BoxCollider>().SetSize({1.6f, 0.6f, 2});
            }
            auto& rb = hull.AddComponent<Rigidbody>();
            rb.SetMass(300);
            rb.SetDrag(0.5f);
            rb.SetCenterOfMass({0, -0.3f, 0});
            hulls.push_back(&rb);
        }
        for (int i = 0; i < kVoxels; ++i)
            voxels.push_back({(i % 4) * 0.4f - 0.6f, ((i / 4) % 4) * 0.15f - 0.3f, (i / 16) * 0.25f - 2});
    }

    /// What buoyancy does each step: a force at every submerged voxel.
    void VoxelForces() {
        for (Rigidbody* rb : hulls) {
            const Mat4 m = rb->transform().localToWorldMatrix();
            for (const Vec3& v : voxels) {
                const Vec3 p = m.MultiplyPoint3x4(v);
                if (p.y > 0.2f) continue;
                const Vec3 f =
                    Vec3{0, 300 * 9.81f * 1.2f / kVoxels, 0} - rb->GetPointVelocity(p) * (300 * 0.005f);
                rb->AddForceAtPosition(f, p);
            }
        }
    }
};

} // namespace

static void BM_PhysicsStep(benchmark::State& state) {
    RaceWorld w;
    for (auto _ : state) {
        w.world.SetAutoSyncTransforms(false);
        w.VoxelForces();
        w.world.SyncTransforms();
        w.world.SetAutoSyncTransforms(true);
        for (Rigidbody* rb : w.hulls)
            rb->AddForce(rb->transform().forward() * 4, ForceMode::Acceleration);
        w.world.FixedStep(0.02f);
    }
    state.counters["bodies"] = w.world.bodyCount();
    state.counters["triggers"] = w.world.triggerCount();
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

// The voxel loop alone, with something else moving a transform between the forces (as a frame's
// scenery does): with auto-sync on every body read re-checks the scene.
static void BM_VoxelForces(benchmark::State& state) {
    RaceWorld w;
    GameObject& prop = w.rt.CreateObject("prop");
    const bool autoSync = state.range(0) != 0;
    float t = 0;
    for (auto _ : state) {
        prop.transform().SetPosition({t += 0.01f, 0, 0});
        w.world.SetAutoSyncTransforms(autoSync);
        w.VoxelForces();
        w.world.SyncTransforms();
        w.world.SetAutoSyncTransforms(true);
    }
    state.SetLabel(autoSync ? "auto-sync on" : "auto-sync off");
}
BENCHMARK(BM_VoxelForces)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
