// The cameras of a headless spectator race on the Island: four computer boats, the replay shots
// live at the spectator's priority, the race, drone and static cameras updated alongside, one
// brain on the main camera with its sea-and-land floor. Reports the CPU time per frame of the
// camera work (the virtual-camera system's update of cameras and brain, the spectator camera,
// the rig that binds targets and the camera manager) and the raycasts per frame it asked for.
// Goal: under 100 us per frame and a handful of rays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/HeadlessRace.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vcam/ClearShot.h"

using namespace Skerrow;

namespace {

/// Counts the rays of each frame (from one LateUpdate to the next, so it covers the camera
/// system's update) and the frames in which the replay shots were live at the spectator's priority.
struct RayCounter : Component {
    long* rays = nullptr;
    long* maxRays = nullptr;
    long* liveFrames = nullptr;
    long last = -1;
    void LateUpdate() override {
        const long now = PhysicsWorld::Current().raycastCount();
        if (last >= 0) {
            *rays += now - last;
            *maxRays = std::max(*maxRays, now - last);
        }
        last = now;
        for (ClearShot* g : gameObject().runtime().FindObjectsOfType<ClearShot>())
            *liveFrames += g->priority >= 100 && g->LiveChild() ? 1 : 0;
    }
};

struct ProfileKeeper : Component {
    std::vector<Runtime::ProfileEntry>* out = nullptr;
    void OnApplicationQuit() override { *out = gameObject().runtime().Profile(); }
};

bool IsCameraWork(const std::string& type) {
    for (const char* name : {"VirtualCameraSystem", "ReplayCamera", "LevelCameraRig", "CameraManager"})
        if (type.find(name) != std::string::npos) return true;
    return false;
}

} // namespace

static void BM_CamerasPerFrame(benchmark::State& state) {
    Log::SetQuiet(true);
    Clock::PinLocalTime(Clock::LocalDateTime{2026, 12, 18, 7, 53, 12});
    double cameraSeconds = 0;
    long frames = 0, rays = 0, maxRays = 0, liveFrames = 0;
    for (auto _ : state) {
        std::vector<Runtime::ProfileEntry> profile;
        App::HeadlessRaceConfig config;
        config.laps = 1;
        config.seed = 5;
        config.onStart = [&](Runtime& rt) {
            rt.SetUnseen(false); // as if watched: the cameras' work is what this measures
            rt.SetProfiling(true);
            RayCounter& c = rt.CreateObject("[Rays]", &rt.persistentScene()).AddComponent<RayCounter>();
            c.rays = &rays;
            c.maxRays = &maxRays;
            c.liveFrames = &liveFrames;
            rt.CreateObject("[Profile]", &rt.persistentScene()).AddComponent<ProfileKeeper>().out = &profile;
        };
        const auto outcome = App::RunHeadlessRace(config);
        for (const auto& e : profile)
            if (IsCameraWork(e.type)) cameraSeconds += e.seconds;
        frames += outcome.frames;
    }
    const double f = frames > 0 ? static_cast<double>(frames) : 1.0;
    state.counters["camera_us_per_frame"] = cameraSeconds * 1e6 / f;
    state.counters["rays_per_frame"] = static_cast<double>(rays) / f;
    state.counters["max_rays_in_a_frame"] = static_cast<double>(maxRays);
    state.counters["replay_live_share"] = static_cast<double>(liveFrames) / f;
    Clock::PinLocalTime(std::nullopt);
}
BENCHMARK(BM_CamerasPerFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
