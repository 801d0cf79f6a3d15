/*
 * Assembles the menu scene and keeps it moving. BuildMenuScene makes the race session and a camera
 * in every run, then stops unless a RenderSystem exists; with one it adds sun, fog, water and a
 * hull-and-motor model per design, all under one turntable. The MenuPreview on that turntable
 * turns and rocks the models together in LateUpdate and then aims the main camera. Its model list
 * is also what the menu's screen picks up to show the chosen hull.
 */
#include "app/MenuScene.h"

#include <cmath>

#include "app/AppSettings.h"
#include "app/GameContent.h"
#include "boats/HullTemplates.h"
#include "platform/core/Layers.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Shader.h"
#include "race/Boat.h"
#include "race/RaceManager.h"
#include "water/Water.h"

namespace Skerrow::App {
namespace {

constexpr Vec3 kPreviewAt{0, 0, 0};

// Each call makes a new material, so hull and motor can be recoloured separately; red with white
// trim is the starting livery.
std::shared_ptr<Material> PreviewMaterial(const char* name) {
    auto m = std::make_shared<Material>(Shader::Find("Skerrow/Boat"), name);
    m->SetColor(Boat::LiveryPrimary, {0.9f, 0.1f, 0.1f, 1});
    m->SetColor(Boat::LiveryTrim, {1, 1, 1, 1});
    return m;
}

// The hull and its motor as the race draws them, without the body, engine and sounds.
GameObject& PreviewModel(Runtime& rt, Transform& turntable, const Hulls::HullSpec& design) {
    GameObject& root = rt.CreateObject("Preview " + design.type);
    root.transform().SetParent(&turntable, false);
    const Vec3 up{0, design.freeboard, 0};
    GameObject& hull = rt.CreateObject("Hull");
    hull.transform().SetParent(&root.transform(), false);
    hull.transform().SetLocalPosition(up);
    auto& hr = hull.AddComponent<MeshRenderer>();
    hr.mesh = design.shape.BuildMesh();
    hr.SetSharedMaterial(PreviewMaterial("Hull"));
    GameObject& motor = rt.CreateObject("Engine");
    motor.transform().SetParent(&root.transform(), false);
    // The motor gets the same freeboard lift as the hull, so it stays at the transom whatever the
    // design; the last offset shifts it 0.02 up and 0.04 along minus z.
    motor.transform().SetLocalPosition(design.shape.TransomTop() + up + Vec3(0, 0.02f, -0.04f));
    auto& mr = motor.AddComponent<MeshRenderer>();
    mr.mesh = HullShape::BuildOutboardMesh(design.shape.depth + 0.15f);
    mr.SetSharedMaterial(PreviewMaterial("Outboard"));
    return root;
}

} // namespace

void MenuPreview::LateUpdate() {
    Runtime& rt = gameObject().runtime();
    // Real time: the preview turns on while a paused game's menu is up.
    const float dt = rt.unscaledDeltaTime();
    // At 18 degrees a second a full turn takes 20 s, and from 200 the first wrap comes after about
    // 9 s. Wrapping keeps the angle small, so float precision holds however long the menu stays
    // up.
    angle_ = std::fmod(angle_ + degreesPerSecond * dt, 360.0f);
    const float t = rt.unscaledTime();
    // A gentle swell under the models: a little heave, pitch and roll.
    transform().SetPositionAndRotation(
        kPreviewAt + Vec3(0, 0.08f * std::sin(t * 1.3f), 0),
        Quat::Euler(1.5f * std::sin(t * 0.9f), angle_, 1.8f * std::sin(t * 1.1f)));
    // The turntable has already moved by now, so the models keep turning in frames without a main
    // camera.
    if (!AppSettings::MainCameraAlive()) return;
    Camera& cam = *AppSettings::MainCamera;
    // From low over the water, the boat right of the middle, leaving the left side to the menu.
    cam.fieldOfView = 40;
    cam.nearClipPlane = 0.3f;
    // The fog has the sea by 600 m; nothing further needs drawing.
    cam.farClipPlane = 600;
    cam.transform().SetPosition(kPreviewAt + Vec3(-2.5f, 2.2f, -11.5f));
    cam.transform().LookAt(kPreviewAt + Vec3(-3.3f, 0.4f, 0));
}

void BuildMenuScene(Runtime& rt) {
    GameObject& session = rt.CreateObject("RaceManager");
    // Kept inactive until the hull list is set, so the session does not wake up with an empty one.
    session.SetActive(false);
    session.AddComponent<RaceManager>().boats = Hulls::Addresses();
    session.SetActive(true);

    GameObject& camObject = rt.CreateObject("Main Camera");
    camObject.SetActive(false);
    camObject.SetTag("MainCamera");
    camObject.transform().SetLocalPosition({0, 2, -8});
    Camera& cam = camObject.AddComponent<Camera>();
    // MenuPreview writes its own lens and position to AppSettings::MainCamera in each LateUpdate,
    // so the look of the drawn menu is tuned there.
    cam.fieldOfView = 60;
    cam.farClipPlane = 2000;
    // Takes the four player layers out of the mask and leaves the other bits as they were.
    cam.cullingMask &= ~Layers::GetMask({"Player1", "Player2", "Player3", "Player4"});
    camObject.SetActive(true);

    // Without a renderer (headless runs) there is nothing to look at.
    if (!rt.FindSystem<RenderSystem>()) return;

    GameObject& sun = rt.CreateObject("Sun");
    sun.transform().SetRotation(Quat::Euler(32, 230, 0));
    Light& light = sun.AddComponent<Light>();
    light.color = {1.0f, 0.93f, 0.82f, 1};
    light.intensity = 1.1f;
    RenderSettings::sun = &light;
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::ExponentialSquared;
    RenderSettings::fogDensity = 0.0016f;
    RenderSettings::fogColor = {0.74f, 0.86f, 0.95f, 1};

    GameObject& sea = rt.CreateObject("Water");
    sea.SetActive(false);
    sea.SetLayer(Layers::NameToLayer("Water"));
    sea.AddComponent<WaterSystem::Water>(WaterSystem::Data::WaterSurfaceData::Load(kIslandSurface),
                                         WaterSystem::Data::WaterSettingsData::Load(kIslandWaterSettings));
    sea.SetActive(true);

    GameObject& turntable = rt.CreateObject("Boat Preview");
    auto& preview = turntable.AddComponent<MenuPreview>();
    for (const Hulls::HullSpec& design : Hulls::All())
        preview.models.push_back(&PreviewModel(rt, turntable.transform(), design));
    // Starts at 1 so that only the first model shows. The list follows Hulls::All(), as do the
    // menu's hull options, so an index means the same hull in both; keep the orders equal.
    for (size_t i = 1; i < preview.models.size(); ++i)
        preview.models[i]->SetActive(false);
}

} // namespace Skerrow::App
