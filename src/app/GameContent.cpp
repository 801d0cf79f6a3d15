#include "app/GameContent.h"

#include "app/AdsManager.h"
#include "app/AppSettings.h"
#include "app/AttractMode.h"
#include "app/DefaultVolume.h"
#include "app/MenuScene.h"
#include "app/PlatformOptions.h"
#include "app/QualityLevels.h"
#include "boats/Engine.h"
#include "boats/HullTemplates.h"
#include "boats/HumanController.h"
#include "cameras/LevelCameras.h"
#include "diagnostics/PerformanceOverlay.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Managers.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Ui.h"
#include "platform/vcam/CameraBrain.h"
#include "race/Boat.h"
#include "race/CheckpointMarker.h"
#include "race/ConstantData.h"
#include "race/CourseData.h"
#include "race/RaceManager.h"
#include "race/WaypointGroup.h"
#include "scenery/DayNight.h"
#include "scenery/IslandLevel.h"
#include "ui/RaceUI.h"
#include "ui/RaceUiContent.h"
#include "water/Water.h"

namespace Skerrow::App {
namespace {

// Objects are built inactive and switched on once configured, so their components wake up with
// their configured values, as they would from a saved scene.
GameObject& Inactive(Runtime& rt, const std::string& name, Transform* parent = nullptr) {
    GameObject& go = rt.CreateObject(name, parent ? &parent->gameObject().scene() : nullptr);
    go.SetActive(false);
    if (parent) go.transform().SetParent(parent, false);
    return go;
}

void AddMainCamera(Runtime& rt, Transform* parent, const Vec3& position) {
    GameObject& cam = Inactive(rt, "Main Camera", parent);
    cam.SetTag("MainCamera");
    cam.transform().SetLocalPosition(position);
    Camera& c = cam.AddComponent<Camera>();
    c.fieldOfView = 60;
    c.farClipPlane = 2000;
    // Boat cameras show only once the race session adds their layer.
    c.cullingMask &= ~Layers::GetMask({"Player1", "Player2", "Player3", "Player4"});
    cam.AddComponent<CameraBrain>();
    cam.SetActive(true);
}

void AddRaceManager(Runtime& rt) {
    GameObject& go = Inactive(rt, "RaceManager");
    RaceManager& rm = go.AddComponent<RaceManager>();
    rm.boats = Hulls::Addresses();
    rm.raceUiPrefab = UI::kRaceUiTemplate;
    rm.raceUiTouchPrefab = UI::kRaceUiTouchTemplate;
    go.SetActive(true);
}

void BuildIsland(Runtime& rt) {
    AddRaceManager(rt);
    // A level keeps a camera of its own for editing; the persistent one wins when it is loaded.
    AddMainCamera(rt, nullptr, {0, 30, -260});

    GameObject& track = Inactive(rt, "Track");
    track.SetTag("waypoint"); // the gates take the track's tag; boats count only these
    WaypointGroup& wg = track.AddComponent<WaypointGroup>();
    wg.checkpoint = kCheckpointMarker;
    std::string error;
    IslandLevel::Options scenery;
    if (auto course = LoadCourseContent(kIslandCourse, &error)) {
        wg.SetCourse(*course);
        for (const CourseWaypoint& w : course->waypoints)
            scenery.coursePoints.push_back(w.point);
    } else {
        Log::Error("level_Island: " + error);
    }
    track.SetActive(true);

    // The sea, then the island and the sea bed, and the water the computer boats plan on.
    GameObject& sea = Inactive(rt, "Water");
    sea.SetLayer(Layers::NameToLayer("Water"));
    sea.AddComponent<WaterSystem::Water>(WaterSystem::Data::WaterSurfaceData::Load(kIslandSurface),
                                         WaterSystem::Data::WaterSettingsData::Load(kIslandWaterSettings));
    sea.SetActive(true);
    IslandLevel::Build(rt, rt.activeScene(), scenery);
    // Last, so the targets they name exist. Without a display the fly-through would only delay
    // the start.
    Cameras::BuildOptions cams;
    cams.intro = cams.label = GraphicsDevice::Current() != nullptr;
    Cameras::BuildLevelCameras(rt, rt.activeScene(), kIslandCameras, cams);
}

// The Island as a demonstration scene: its race is described here and DemoRun starts it, with no
// menu choices in between.
void BuildDemoIsland(Runtime& rt) {
    BuildIsland(rt);
    static int showings = 0;
    if (RaceManager* session = RaceManager::Instance)
        session->demoRaceData = AttractMode::DemoRace(session->boats, showings++);
    GameObject& demo = Inactive(rt, "DemoRun");
    demo.AddComponent<DemoRun>();
    demo.SetActive(true);
}

void BuildBoxHull(GameObject& root) {
    root.SetActive(false);
    BoxCollider& box = root.AddComponent<BoxCollider>();
    box.SetSize({1.8f, 0.9f, 4.5f});
    box.SetCenter({0, 0.2f, 0});
    Rigidbody& rb = root.AddComponent<Rigidbody>();
    rb.SetMass(250);
    rb.SetUseGravity(false); // floats at its spawn height until the sea holds it up
    rb.SetDrag(0.5f);
    rb.SetAngularDrag(1.0f);
    Engine& engine = root.AddComponent<Engine>();
    Boat& boat = root.AddComponent<Boat>();
    boat.engine = &engine;
    boat.type = "box";
    root.SetActive(true);
}

void BuildAppSettings(GameObject& root) {
    Runtime& rt = root.runtime();
    root.SetActive(false);
    // The main camera lives with the settings object, so it survives every scene load.
    AddMainCamera(rt, &root.transform(), {0, 30, -260});
    AppSettings& s = root.AddComponent<AppSettings>();
    s.loadingScreen = kLoadingScreen;
    s.volumeManager = DefaultVolume::kTemplateAddress;
    s.maxRenderSize = AppSettings::RenderRes::_1080p;
    s.speedFormat = AppSettings::SpeedFormat::_Kph;
    root.SetActive(true);
}

} // namespace

void RegisterGameContent(Runtime& rt) {
    SceneManager& sm = rt.System<SceneManager>();
    sm.SetBuildList({
        {kMenuScene, [&rt](Scene&) { BuildMenuScene(rt); }},
        {ConstantData::GetLevelName(0), [&rt](Scene&) { BuildIsland(rt); }},
        {AttractMode::kDemoScene, [&rt](Scene&) { BuildDemoIsland(rt); }},
    });
    Assets& assets = rt.System<Assets>();
    assets.RegisterTemplate(AppSettings::kTemplateAddress, BuildAppSettings);
    assets.RegisterTemplate(kBoxHull, BuildBoxHull);
    Hulls::RegisterTemplates(rt);
    RegisterUiTemplates(assets, (Resources::ContentDir() / "ui").string()); // "ui/<file stem>"
    UI::RegisterRaceUi(assets);
    UI::RaceUI::speedFormatSource = [] {
        return AppSettings::Instance && AppSettings::Instance->speedFormat == AppSettings::SpeedFormat::_Mph
                   ? UI::RaceUI::SpeedFormat::_Mph
                   : UI::RaceUI::SpeedFormat::_Kph;
    };
    RegisterCheckpointMarker(assets, kCheckpointMarker);
    rt.System<Managers>().Register(AppSettings::kTemplateAddress);
    DefaultVolume::Register(rt);
    QualityManager::RegisterTemplate(rt);
    AttractMode::RegisterTemplate(rt);
    rt.System<Managers>().Register(AttractMode::kTemplateAddress);
    rt.System<Managers>().Register(QualityManager::kTemplateAddress);
    AdsManager::RegisterTemplate(rt);
    rt.System<Managers>().Register(AdsManager::kTemplateAddress);
    Diagnostics::PerformanceOverlay::RegisterTemplate(rt);
    rt.System<Managers>().Register(Diagnostics::PerformanceOverlay::kTemplateAddress);
    // The player's Time action steps the level's time of day (a level without one ignores it).
    static int timeToken = 0;
    HumanController::timeSelected.Remove(timeToken);
    timeToken = HumanController::timeSelected.Add([](float v) { DayNightController::SelectPreset(v); });
}

} // namespace Skerrow::App
