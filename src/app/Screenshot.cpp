/*
 * Draws a spectator race on the Island offscreen for a number of fixed 1/60 s frames and writes
 * the last one as a PNG. RunScreenshot opens the drawing target, starts the race through
 * IslandView and then, before each frame, lets the view and the HUD helper do their part. Both
 * helpers wait for things that appear only some frames in, such as the loaded level and its boats,
 * so they are called every frame and return early until those exist. DressLevel and
 * InstallWaterFeature also serve callers outside the screenshot.
 */
#include "app/Screenshot.h"

#include <cstdio>
#include <memory>

#include <algorithm>

#include "app/HeadlessRace.h"
#include "app/MenuScreenshot.h"
#include "app/OffscreenDrawing.h"
#include "boats/HullShape.h"
#include "cameras/CameraManager.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Render.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"
#include "platform/vcam/ClearShot.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "race/RaceManager.h"
#include "race/WaypointGroup.h"
#include "scenery/IslandDressing.h"
#include "scenery/IslandLevel.h"
#include "ui/RaceUI.h"
#include "ui/RaceUiContent.h"
#include "water/Water.h"
#include "water/WaterContent.h"
#include "water/WaterSystemFeature.h"

namespace Skerrow::App {

// What the level does not bring yet is added here, so the picture shows the whole scene: the sun,
// the sea, the island and painted hulls. Each piece is skipped when the level has its own.
void DressLevel(Runtime& rt, std::optional<float> timeOfDay) {
    Scene& scene = rt.activeScene();
    if (!Light::Sun()) {
        GameObject& sun = rt.CreateObject("Sun", &scene);
        sun.transform().SetRotation(Quat::Euler(38, 220, 0));
        Light& l = sun.AddComponent<Light>();
        l.color = {1.0f, 0.95f, 0.86f, 1};
        l.intensity = 1.05f;
        RenderSettings::sun = &l;
    }
    // Unlike the sun, sea and terrain, the fog has no check for an existing one: each call
    // overwrites the current fog settings.
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::ExponentialSquared;
    RenderSettings::fogDensity = 0.0011f;
    RenderSettings::fogColor = {0.74f, 0.86f, 0.95f, 1};

    if (!rt.FindObjectOfType<WaterSystem::Water>()) {
        GameObject& go = rt.CreateObject("Water", &scene);
        // The object stays inactive until its layer and water component are in place, so the sea
        // does not come alive half set up.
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
    IslandDressing::Options living;
    living.timeOfDay = timeOfDay;
    if (WaypointGroup* course = WaypointGroup::Instance())
        for (int i = 0; i < 1000; ++i) {
            const WaypointGroup::Waypoint* w = course->GetWaypoint(i);
            // The walk ends at a missing waypoint or when the course comes round to its first one
            // again. If index 40 returns the same waypoint as index 0, the list holds gates 0 to
            // 39. The limit of 1000 bounds a course that does neither.
            if (!w || (i > 0 && w == course->GetWaypoint(0))) break;
            living.courseGates.push_back(w->point);
            living.gateWidths.push_back(w->width);
        }
    IslandDressing::Dress(rt, living);
    IslandDressing::DressBoats(rt);
}

namespace {

// Hulls for boats that spawned without a renderer, painted in palette colours.
void DressBoats(Runtime& rt) {
    Scene& scene = rt.activeScene();
    for (Boat* boat : rt.FindObjectsOfType<Boat>()) {
        // Setting boatRenderer at the end of the loop body makes this test skip the boat next
        // time, so the function can run every frame and paints only boats that are new.
        if (boat->boatRenderer) continue;
        GameObject& hull = rt.CreateObject("Hull", &scene);
        hull.transform().SetParent(&boat->transform(), false);
        auto& r = hull.AddComponent<MeshRenderer>();
        r.mesh = HullShape{}.BuildMesh();
        auto mat = std::make_shared<Material>(Shader::Find("Skerrow/Boat"), "Hull");
        r.SetSharedMaterial(mat);
        // At least 1, because an empty palette would otherwise make the remainders below divide by
        // zero.
        const int n = std::max(1, ConstantData::PaletteSize());
        const int i = static_cast<int>(rt.FindObjectsOfType<MeshRenderer>().size());
        // The renderer count picks the colours: with 12 renderers and a palette of 10, the first
        // is (84 + 3) % 10 = 7 and the second (132 + 9) % 10 = 1.
        mat->SetColor("_Color1", ConstantData::GetPaletteColor((i * 7 + 3) % n));
        mat->SetColor("_Color2", ConstantData::GetPaletteColor((i * 11 + 9) % n));
        boat->boatRenderer = &r;
    }
}

// The level's camera mode for the picture. Asked for again until it holds: the spectator race
// under the picture puts its replay shots above every mode once its boats are on the grid.
void ChooseCamera(Runtime& rt, const std::string& mode) {
    CameraManager* m = rt.FindObjectOfType<CameraManager>();
    if (!m || mode == "intro" || mode == "spectator") return;
    using Modes = CameraManager::CameraModes;
    // A name other than "drone" or "static" that gets this far means the race camera.
    const Modes wanted = mode == "drone" ? Modes::Drone : mode == "static" ? Modes::Static : Modes::Race;
    const bool overruled = m->_replayShots && m->_replayShots->priority > CameraManager::kModeLive;
    // Nothing is asked for while the wanted mode holds, so the mode is not set afresh on every
    // frame.
    if (m->_camModes == wanted && !overruled) return;
    if (wanted == Modes::Drone)
        m->DroneCam();
    else if (wanted == Modes::Static)
        m->StaticCams();
    else
        m->RaceCam();
}

// The race HUD as the first boat's player would see it, once the boats exist.
class ScreenshotHud {
public:
    explicit ScreenshotHud(bool on) : on_(on) {}
    void BeforeFrame(Runtime& rt) {
        if (!on_ || made_ || !RaceManager::RaceData || RaceManager::RaceData->boats.empty()) return;
        Boat* first = RaceManager::RaceData->boats[0].Boat;
        // Waits until as many boats exist in the scene as the roster lists: with four entries and
        // three boats spawned, the HUD is left for a later frame.
        if (!first || rt.FindObjectsOfType<Boat>().size() < RaceManager::RaceData->boats.size()) return;
        GameObject* go = rt.System<Assets>().Instantiate(UI::kRaceUiTemplate);
        auto* ui = go ? go->GetComponent<UI::RaceUI>() : nullptr;
        if (!ui) return;
        first->RaceUi = ui;
        ui->Setup(0);
        ui->SetGameplayUi(true);
        made_ = true;
    }

private:
    bool on_, made_ = false;
};

} // namespace

std::shared_ptr<WaterSystem::WaterSystemFeature> InstallWaterFeature() {
    auto feature = std::make_shared<WaterSystem::WaterSystemFeature>();
    // The texture is set before the feature joins the pipeline, so it is complete from its first
    // use.
    feature->causticTexture = WaterSystem::WaterContent::CausticMap();
    RenderPipeline::AddFeature(feature);
    return feature;
}

bool IslandView::Start(Runtime& rt, std::string* error) {
    // Cleared so that a view started again dresses the new level too.
    dressed_ = false;
    return StartSpectatorRace(rt, 1, false, 1, error);
}

void IslandView::BeforeFrame(Runtime& rt, const std::string& camera) {
    // Dressing needs both the level as the active scene and at least one boat in it; until then
    // the frame passes with no dressing and no camera choice.
    if (!dressed_ && rt.activeScene().name() == ConstantData::GetLevelName(0) &&
        !rt.FindObjectsOfType<Boat>().empty()) {
        DressLevel(rt, timeOfDay);
        dressed_ = true;
    }
    if (!dressed_) return;
    // Boats may spawn after the level was dressed, so both calls repeat every frame. This file's
    // own version goes first and gives a bare boat its hull.
    DressBoats(rt);
    IslandDressing::DressBoats(rt);
    ChooseCamera(rt, camera);
}

int RunScreenshot(const Options& o) {
    if (o.scene == "menu") return RunMenuScreenshot(o);
    OffscreenDrawing drawing;
    if (std::string error; !drawing.Open(o.width, o.height, &error)) {
        std::fprintf(stderr, "skerrow: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        // The runtime lives in an inner block so that it is destroyed before the drawing target
        // declared outside it.
        Runtime rt;
        rt.System<RenderSystem>();
        std::string error;
        IslandView view;
        if (o.timeOfDaySet) view.timeOfDay = o.timeOfDay;
        if (!view.Start(rt, &error)) {
            std::fprintf(stderr, "skerrow: %s\n", error.c_str());
            return 1;
        }
        // By three seconds in, all four boats are on the grid.
        const int frames = o.frames < 0 ? 180 : std::max(1, o.frames);
        // The default of 180 frames makes 3 simulated seconds at this step; asking for 0 frames
        // still draws one.
        constexpr float kFrame = 1.0f / 60.0f;
        // The HUD belongs to the first boat's player, so it is shown only with the race camera.
        ScreenshotHud hud(o.hud && o.camera == "race");
        for (int i = 0; i < frames && !rt.quitRequested(); ++i) {
            view.BeforeFrame(rt, o.camera);
            hud.BeforeFrame(rt);
            rt.Frame(kFrame);
        }
        drawing.device().Finish();
        const auto& s = rt.System<RenderSystem>().lastFrame();
        std::printf("rendered %d frames at %dx%d: %d cameras, %d draw calls, %lld triangles\n",
                    rt.frameCount(), drawing.device().width(), drawing.device().height(), s.cameras,
                    s.drawCalls, s.triangles);
        // A failed write only sets the status, so the runtime still quits in order below.
        if (!drawing.WritePng(o.screenshot)) {
            std::fprintf(stderr, "skerrow: cannot write %s\n", o.screenshot.c_str());
            status = 1;
        }
        rt.Quit();
    }
    return status;
}

} // namespace Skerrow::App
