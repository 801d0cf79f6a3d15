#include "app/Screenshot.h"

#include <cstdio>
#include <memory>

#include <algorithm>

#include "app/HeadlessRace.h"
#include "app/MenuScreenshot.h"
#include "boats/HullShape.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Render.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Resources.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "scenery/IslandLevel.h"
#include "water/Water.h"
#include "water/WaterContent.h"
#include "water/WaterSystemFeature.h"

namespace Skerrow::App {

// What the level does not bring yet is added here, so the picture shows the whole scene: the sun,
// the sea, the island and painted hulls. Each piece is skipped when the level has its own.
void DressLevel(Runtime& rt) {
    Scene& scene = rt.activeScene();
    if (!Light::Sun()) {
        GameObject& sun = rt.CreateObject("Sun", &scene);
        sun.transform().SetRotation(Quat::Euler(38, 220, 0));
        Light& l = sun.AddComponent<Light>();
        l.color = {1.0f, 0.95f, 0.86f, 1};
        l.intensity = 1.05f;
        RenderSettings::sun = &l;
    }
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::ExponentialSquared;
    RenderSettings::fogDensity = 0.0011f;
    RenderSettings::fogColor = {0.74f, 0.86f, 0.95f, 1};

    if (!rt.FindObjectOfType<WaterSystem::Water>()) {
        GameObject& go = rt.CreateObject("Water", &scene);
        go.SetActive(false);
        go.SetLayer(Layers::NameToLayer("Water"));
        auto& water = go.AddComponent<WaterSystem::Water>(
            WaterSystem::Data::WaterSurfaceData::Load("water/IslandSurfaceData.json"),
            WaterSystem::Data::WaterSettingsData::Load("water/IslandWaterSettings.json"));
        (void)water;
        go.SetActive(true);
    }
    if (!rt.Find("Terrain")) {
        IslandLevel::Options o;
        o.renderStep = 4; // 8 m between vertices: the software rasteriser draws it three times a frame
        IslandLevel::Build(rt, scene, o);
    }
}

namespace {

// Hulls for boats that spawned without a renderer, painted in palette colours.
void DressBoats(Runtime& rt) {
    Scene& scene = rt.activeScene();
    for (Boat* boat : rt.FindObjectsOfType<Boat>()) {
        if (boat->boatRenderer) continue;
        GameObject& hull = rt.CreateObject("Hull", &scene);
        hull.transform().SetParent(&boat->transform(), false);
        auto& r = hull.AddComponent<MeshRenderer>();
        r.mesh = HullShape{}.BuildMesh();
        auto mat = std::make_shared<Material>(Shader::Find("Skerrow/Boat"), "Hull");
        r.SetSharedMaterial(mat);
        const int n = std::max(1, ConstantData::PaletteSize());
        const int i = static_cast<int>(rt.FindObjectsOfType<MeshRenderer>().size());
        mat->SetColor("_Color1", ConstantData::GetPaletteColor((i * 7 + 3) % n));
        mat->SetColor("_Color2", ConstantData::GetPaletteColor((i * 11 + 9) % n));
        boat->boatRenderer = &r;
    }
}

// A fixed camera until the race cameras exist: behind the first boat ("race"), or above the
// start looking across the island (the others).
void PlaceCamera(Runtime& rt, const std::string& mode) {
    Camera* cam = Camera::main();
    if (!cam) {
        GameObject& go = rt.CreateObject("Screenshot Camera");
        go.SetTag("MainCamera");
        cam = &go.AddComponent<Camera>();
    }
    cam->fieldOfView = 55;
    cam->nearClipPlane = 0.3f;
    cam->farClipPlane = 1500;
    const auto boats = rt.FindObjectsOfType<Boat>();
    Vec3 centre{0, 0, 0}, forward{0, 0, 1};
    if (!boats.empty()) {
        for (Boat* b : boats)
            centre += b->transform().position();
        centre = centre / static_cast<float>(boats.size());
        forward = boats.front()->transform().forward();
        forward.y = 0;
        forward = forward.SqrLength() > 1e-6f ? forward.Normalized() : Vec3::Forward();
    }
    // The island sits at the world origin.
    auto flatDir = [](Vec3 v, const Vec3& fallback) {
        v.y = 0;
        return v.SqrLength() > 1e-6f ? v.Normalized() : fallback;
    };
    if (mode == "race" && !boats.empty()) {
        // Over the first boat's shoulder, turned partly towards the island so it shows too.
        const Vec3 target = boats.front()->transform().position();
        const Vec3 dir = flatDir(forward * 0.5f + flatDir(Vec3::Zero() - target, forward), forward);
        cam->transform().SetPosition(target - dir * 12.0f + Vec3(0, 4.0f, 0));
        cam->transform().LookAt(target + dir * 22.0f);
    } else {
        // From behind the grid towards the island.
        const Vec3 toIsland = flatDir(Vec3::Zero() - centre, Vec3::Forward());
        cam->transform().SetPosition(centre - toIsland * 45.0f + Vec3(0, 16, 0));
        cam->transform().LookAt(centre + toIsland * 60.0f);
    }
}

} // namespace

std::shared_ptr<WaterSystem::WaterSystemFeature> InstallWaterFeature() {
    auto feature = std::make_shared<WaterSystem::WaterSystemFeature>();
    feature->causticTexture = WaterSystem::WaterContent::CausticMap();
    RenderPipeline::AddFeature(feature);
    return feature;
}

bool IslandView::Start(Runtime& rt, std::string* error) {
    dressed_ = false;
    return StartSpectatorRace(rt, 1, false, 1, error);
}

void IslandView::BeforeFrame(Runtime& rt, const std::string& camera) {
    if (!dressed_ && rt.activeScene().name() == ConstantData::GetLevelName(0) &&
        !rt.FindObjectsOfType<Boat>().empty()) {
        DressLevel(rt);
        dressed_ = true;
    }
    if (!dressed_) return;
    DressBoats(rt);
    PlaceCamera(rt, camera);
}

int RunScreenshot(const Options& o) {
    if (o.scene == "menu") return RunMenuScreenshot(o);
    std::unique_ptr<GraphicsDevice> device;
    try {
        DeviceConfig c;
        c.offscreen = true;
        c.width = o.width;
        c.height = o.height;
        device = GraphicsDevice::Create(c);
    } catch (const DeviceError& e) {
        std::fprintf(stderr, "skerrow: %s\n", e.what());
        return 1;
    }
    auto feature = InstallWaterFeature();

    int status = 0;
    {
        Runtime rt;
        rt.System<RenderSystem>();
        std::string error;
        IslandView view;
        if (!view.Start(rt, &error)) {
            std::fprintf(stderr, "skerrow: %s\n", error.c_str());
            return 1;
        }
        // By three seconds in, all four boats are on the grid.
        const int frames = o.frames < 0 ? 180 : std::max(1, o.frames);
        constexpr float kFrame = 1.0f / 60.0f;
        for (int i = 0; i < frames && !rt.quitRequested(); ++i) {
            view.BeforeFrame(rt, o.camera);
            rt.Frame(kFrame);
        }
        device->Finish();
        const auto& s = rt.System<RenderSystem>().lastFrame();
        std::printf("rendered %d frames at %dx%d: %d cameras, %d draw calls, %lld triangles\n",
                    rt.frameCount(), device->width(), device->height(), s.cameras, s.drawCalls, s.triangles);
        if (!WriteRgbaPng(o.screenshot, device->width(), device->height(), device->ReadPixels())) {
            std::fprintf(stderr, "skerrow: cannot write %s\n", o.screenshot.c_str());
            status = 1;
        }
        rt.Quit();
    }
    RenderPipeline::RemoveFeature(feature.get());
    return status;
}

} // namespace Skerrow::App
