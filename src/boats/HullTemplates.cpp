#include "boats/HullTemplates.h"

#include "boats/BaseController.h"
#include <algorithm>
#include <cmath>

#include "boats/BoatSounds.h"
#include "boats/Engine.h"
#include "boats/HullContact.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/LODGroup.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Assets.h"
#include "race/Boat.h"
#include "water/BuoyantObject.h"
#include "water/WakeGenerator.h"

namespace Skerrow::Hulls {
namespace {

HullSpec Racer() {
    HullSpec s;
    s.address = "Boats/Racer";
    s.type = "racer";
    s.shape.name = "RacerHull";
    s.shape.length = 4.8f;
    s.shape.beam = 1.9f;
    s.shape.depth = 0.75f;
    s.shape.screen = 0.4f;
    // Amidships, not aft: with the weight aft the bow-up trim at speed put the transom awash.
    s.centerOfMassShift = {0, -0.25f, 0};
    return s;
}

HullSpec Runabout() {
    HullSpec s;
    s.address = "Boats/Runabout";
    s.type = "runabout";
    s.shape.name = "RunaboutHull";
    s.shape.length = 4.4f;
    s.shape.beam = 2.0f;
    s.shape.depth = 0.8f;
    s.shape.deadrise = 0.22f;
    s.shape.screen = 0.55f;
    s.horsePower = 17.5f;
    s.steeringTorque = 5.5f;
    return s;
}

HullSpec Skiff() {
    HullSpec s;
    s.address = "Boats/Skiff";
    s.type = "skiff";
    s.shape.name = "SkiffHull";
    s.shape.length = 4.0f;
    s.shape.beam = 1.7f;
    s.shape.depth = 0.65f;
    s.shape.deadrise = 0.18f;
    s.shape.bowRise = 0.18f;
    s.shape.screen = 0;
    s.freeboard = 0.35f;
    s.horsePower = 17;
    s.steeringTorque = 6;
    // The short skiff stood on its transom over every crest with the others' aft weight, and
    // even amidships ran with its transom awash: a little forward of amidships.
    s.centerOfMassShift = {0, -0.25f, 0.15f};
    return s;
}

// Turns the propeller with the throttle: a slow idle, fast at full throttle.
class PropellerSpin : public Component {
public:
    Engine* engine = nullptr;
    void Update() override {
        if (gameObject().runtime().unseen()) return; // only the picture shows it
        const float throttle = engine ? engine->throttle() : 0.0f;
        _rate += (8.0f + 70.0f * throttle - _rate) * std::min(1.0f, 4.0f * Time::deltaTime());
        _angle = std::fmod(_angle + _rate * Time::deltaTime() * Math::Rad2Deg, 360.0f);
        transform().SetLocalRotation(Quat::Euler(0, 0, _angle));
    }

private:
    float _rate = 8, _angle = 0; // radians per second, degrees
};

std::shared_ptr<Material> BoatMaterial(const std::string& name) {
    auto m = std::make_shared<Material>(Shader::Find("Skerrow/Boat"), name);
    m->SetColor(Boat::LiveryPrimary, {0.9f, 0.1f, 0.1f, 1});
    m->SetColor(Boat::LiveryTrim, {1, 1, 1, 1});
    return m;
}

GameObject& Child(GameObject& parent, const std::string& name, const Vec3& localPosition) {
    GameObject& go = parent.runtime().CreateObject(name, &parent.scene());
    go.transform().SetParent(&parent.transform(), false);
    go.transform().SetLocalPosition(localPosition);
    return go;
}

Audio::AudioSource& LoopingSound(GameObject& on, std::shared_ptr<Audio::AudioClip> clip, float volume) {
    auto& s = on.AddComponent<Audio::AudioSource>();
    s.clip = std::move(clip);
    s.loop = true;
    s.volume = volume;
    s.spatialBlend = 1; // heard from where the boat is
    s.minDistance = 8;
    s.maxDistance = 400;
    return s;
}

} // namespace

const std::vector<HullSpec>& All() {
    static const std::vector<HullSpec> hulls{Racer(), Runabout(), Skiff()};
    return hulls;
}

std::vector<std::string> Addresses() {
    std::vector<std::string> out;
    for (const HullSpec& h : All())
        out.push_back(h.address);
    return out;
}

float MassOf(const HullSpec& hullSpec) {
    float volume = 0;
    for (const HullShape::Box& b : hullSpec.shape.ColliderBoxes())
        volume += b.size.x * b.size.y * b.size.z;
    return volume * hullSpec.density;
}

void Build(GameObject& root, const HullSpec& hullSpec) {
    Runtime& rt = root.runtime();
    const bool wasActive = root.activeSelf();
    root.SetActive(false);                   // everything wakes up configured
    const Vec3 up{0, hullSpec.freeboard, 0}; // hull frame (deck at 0) to boat frame (waterline at 0)

    for (const HullShape::Box& b : hullSpec.shape.ColliderBoxes()) {
        auto& box = root.AddComponent<BoxCollider>();
        box.SetCenter(b.center + up);
        box.SetSize(b.size);
    }
    auto& rb = root.AddComponent<Rigidbody>();
    rb.SetMass(MassOf(hullSpec));
    rb.SetDrag(hullSpec.drag);
    rb.SetAngularDrag(hullSpec.angularDrag);

    // The buoyancy puts the centre of mass at the voxel box's centre plus its offset. Put it at
    // the hull's centre of volume instead, a little low and aft, so the boat sits level with its
    // bow just up, rolls back upright, and keeps the propeller in the water.
    Vec3 lo = Vec3::Zero(), hi = Vec3::Zero(), centroid{};
    float volume = 0;
    for (const HullShape::Box& b : hullSpec.shape.ColliderBoxes()) {
        const Vec3 c = b.center + up;
        lo = Vec3::Min(lo, c - b.size * 0.5f);
        hi = Vec3::Max(hi, c + b.size * 0.5f);
        const float v = b.size.x * b.size.y * b.size.z;
        centroid += c * v;
        volume += v;
    }
    centroid /= volume;
    const Vec3 wanted = centroid + hullSpec.centerOfMassShift;
    auto& buoyancy = root.AddComponent<WaterSystem::BuoyantObject>(WaterSystem::BuoyancyType::PhysicalVoxel);
    buoyancy.voxelResolution = hullSpec.voxelResolution;
    buoyancy.centerOfMass = wanted - (lo + hi) * 0.5f;

    GameObject& hull = Child(root, "Hull", up);
    auto& hullRenderer = hull.AddComponent<MeshRenderer>();
    hullRenderer.mesh = hullSpec.shape.BuildMesh();
    hullRenderer.SetSharedMaterial(BoatMaterial("Hull"));
    // Far off a lighter version of the hull shows instead. It shares the hull's own material, so
    // the livery painted on the hull later paints both.
    GameObject& farHull = Child(root, "Hull Far", up);
    auto& farRenderer = farHull.AddComponent<MeshRenderer>();
    farRenderer.mesh = hullSpec.shape.BuildMesh(1);
    farRenderer.SetSharedMaterial(hullRenderer.material());
    auto& lod = hull.AddComponent<LODGroup>();
    lod.size = hullSpec.shape.length;
    lod.SetLODs({{0.08f, {&hullRenderer}}, {0.0f, {&farRenderer}}});
    // The shadow is always the lighter version's: a few shadow-map texels long, it shows the
    // outline alone, and its sections lie inside the detailed hull's, so no speckles on the hull.
    hullRenderer.shadowCastingMode = ShadowCastingMode::Off;
    farRenderer.shadowCastingMode = ShadowCastingMode::Off;
    GameObject& shadow = Child(root, "Hull Shadow", up);
    auto& shadowRenderer = shadow.AddComponent<MeshRenderer>();
    shadowRenderer.mesh = farRenderer.mesh;
    shadowRenderer.SetSharedMaterial(hullRenderer.material());
    shadowRenderer.shadowCastingMode = ShadowCastingMode::ShadowsOnly;

    // The motor hangs on the transom; its leg reaches a propeller well below the waterline.
    Assets& assets = rt.System<Assets>();
    const float leg = hullSpec.shape.depth + 0.15f;
    GameObject& motor = Child(root, "Engine", hullSpec.shape.TransomTop() + up + Vec3(0, 0.02f, -0.04f));
    auto& motorRenderer = motor.AddComponent<MeshRenderer>();
    motorRenderer.mesh = HullShape::BuildOutboardMesh(leg);
    motorRenderer.SetSharedMaterial(BoatMaterial("Outboard"));
    auto drone = assets.LoadAsset<Audio::AudioClip>(kDroneClip);
    auto wash = assets.LoadAsset<Audio::AudioClip>(kWashClip);
    Engine& engine = motor.AddComponent<Engine>();
    engine.engineSound = drone ? &LoopingSound(motor, drone, 0.6f) : nullptr;
    engine.waterSound = wash ? &LoopingSound(motor, wash, 0.35f) : nullptr;
    engine.enginePosition = {0, -leg + 0.05f, -0.12f};
    engine.horsePower = hullSpec.horsePower;
    engine.steeringTorque = hullSpec.steeringTorque;
    engine.RB = &rb;
    GameObject& propeller = Child(motor, "Propeller", engine.enginePosition + Vec3(0, 0, -0.31f));
    auto& propellerRenderer = propeller.AddComponent<MeshRenderer>();
    propellerRenderer.mesh = HullShape::BuildPropellerMesh();
    propellerRenderer.SetSharedMaterial(BoatMaterial("Propeller"));
    // Under the water, its shadow could only fall on the sea bed, a hand's width across.
    propellerRenderer.shadowCastingMode = ShadowCastingMode::Off;
    propeller.AddComponent<PropellerSpin>().engine = &engine;

    // The follow camera is a placement for the race cameras, not a camera that draws by itself.
    GameObject& camObject = Child(root, "FollowCamera", {0, 2.4f, -7.5f});
    camObject.transform().SetLocalEulerAngles({12, 0, 0});
    auto& cam = camObject.AddComponent<Camera>();
    cam.fieldOfView = 80;
    cam.SetEnabled(false);

    auto& contact = root.AddComponent<HullContact>();
    contact.halfLength = 0.5f * hullSpec.shape.length;
    contact.halfBeam = 0.5f * hullSpec.shape.beam;

    auto& boat = root.AddComponent<Boat>();
    boat.engine = &engine;
    boat.boatRenderer = &hullRenderer;
    boat.engineRenderer = &motorRenderer;
    boat.cam = &cam;
    boat.type = hullSpec.type;

    // Wakes: one pair from the transom's corners, a fainter one from the bow's shoulders.
    auto& wakes = root.AddComponent<WaterSystem::WakeGenerator>();
    const float halfBeam = hullSpec.shape.beam * 0.5f, halfLength = hullSpec.shape.length * 0.5f;
    wakes.wakes.push_back({{halfBeam * 0.8f, 0, -halfLength}, {}});
    wakes.wakes.push_back({{halfBeam * 0.7f, 0, halfLength * 0.4f}, {}});

    root.SetActive(wasActive);
}

void RegisterTemplates(Runtime& rt) {
    RegisterBoatControllers();
    Assets& assets = rt.System<Assets>();
    assets.RegisterAsset<Audio::AudioClip>(kDroneClip, [] { return BoatSounds::OutboardDrone(); });
    assets.RegisterAsset<Audio::AudioClip>(kWashClip, [] { return BoatSounds::WaterWash(); });
    for (const HullSpec& h : All())
        assets.RegisterTemplate(h.address, [h](GameObject& root) { Build(root, h); });
    WaterSystem::RegisterWakeLineTemplate(assets);
}

} // namespace Skerrow::Hulls
