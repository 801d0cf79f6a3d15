/*
 * Turns a level's data file into camera objects, then keeps them on the right boat while the level
 * runs. BuildLevelCameras creates the objects inactive, wires the manager, the replay group and
 * the intro timeline to their shots, and activates them at the end. Shots that depend on the boat
 * are recorded as bindings on the rig, whose LateUpdate fills in the result of FollowedBoat once a
 * boat exists. While enabled, the rig also hands the camera system a floor function that takes the
 * higher of SeaHeightAt and a ray cast down onto the land.
 */
#include "cameras/LevelCameras.h"

#include <array>
#include <cmath>
#include <optional>

#include "cameras/CameraManager.h"
#include "cameras/ReplayCamera.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scene/DataFile.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Ui.h"
#include "platform/vcam/CameraBrain.h"
#include "platform/vcam/CameraTrack.h"
#include "platform/vcam/ClearShot.h"
#include "platform/vcam/TimelineDirector.h"
#include "platform/vcam/VirtualCamera.h"
#include "race/Boat.h"
#include "race/RaceManager.h"
#include "water/GerstnerKernel.h"
#include "water/Water.h"

namespace Skerrow {
namespace Cameras {
namespace {

// ---- reading the file ----

std::optional<Vec3> ReadVec3(const DataNode& n) {
    if (!n.IsArray() || n.size() != 3) return std::nullopt;
    // An element that is not a number becomes NAN, so the finite check below rejects the whole
    // vector rather than letting a partly read one through.
    Vec3 v{static_cast<float>(n[size_t{0}].AsNumber(NAN)), static_cast<float>(n[size_t{1}].AsNumber(NAN)),
           static_cast<float>(n[size_t{2}].AsNumber(NAN))};
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return std::nullopt;
    return v;
}

float ReadFloat(const DataNode& n, const char* key, float fallback) {
    const double v = n[key].AsNumber(fallback);
    return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

// Starts from the caller's blend, so an entry that gives only a time keeps the inherited style,
// and an unknown style changes nothing. A negative time becomes 0.
CameraBlend ReadBlend(const DataNode& n, CameraBlend fallback) {
    const std::string style = n["style"].AsString("");
    if (style == "cut")
        fallback.style = CameraBlend::Style::Cut;
    else if (style == "linear")
        fallback.style = CameraBlend::Style::Linear;
    else if (style == "easeInOut")
        fallback.style = CameraBlend::Style::EaseInOut;
    fallback.time = std::max(0.0f, ReadFloat(n, "time", fallback.time));
    return fallback;
}

// Makes objects and shots for one build. The rig must be set before Shot runs, because Shot adds
// bindings to it.
struct Builder {
    Runtime& rt;
    Scene& scene;
    LevelCameraRig* rig = nullptr;

    // The object is switched off before any component is added, so components do not wake until
    // the caller has filled in their fields and activates it.
    GameObject& Object(const std::string& name, Transform* parent) {
        GameObject& go = rt.CreateObject(name, &scene);
        go.SetActive(false);
        if (parent) go.transform().SetParent(parent, false);
        return go;
    }

    // A target by name: the followed boat (bound by the rig), the group's, or a scene object.
    // False, with one warning naming the camera, when the object does not exist.
    bool Target(const std::string& camera, const std::string& what, const std::string& role, bool& boat,
                Transform*& out) {
        boat = false;
        out = nullptr;
        // Both cases succeed with a null target: the shot gets no target of its own, and a shot in
        // a group relies on the group's.
        if (role.empty() || role == "target") return true;
        // Only a flag is returned, since the boat may not have spawned at build time and the
        // followed boat can change later; the rig looks it up each frame.
        if (role == "player") {
            boat = true;
            return true;
        }
        if (GameObject* go = rt.Find(role)) {
            out = &go->transform();
            return true;
        }
        Log::Warning("Cameras: " + camera + ": no " + what + " target '" + role +
                     "'; the camera is left out");
        return false;
    }

    // One shot from its entry; null (after a warning) when it cannot be built.
    VirtualCamera* Shot(const DataNode& n, const std::string& fallbackName, Transform* parent, int priority) {
        const std::string name = n["name"].AsString(fallbackName);
        bool followBoat = false, lookBoat = false;
        Transform *follow = nullptr, *look = nullptr;
        if (!Target(name, "follow", n["follow"].AsString(""), followBoat, follow)) return nullptr;
        if (!Target(name, "look-at", n["lookAt"].AsString(""), lookBoat, look)) return nullptr;
        // A path point that cannot be read is skipped, and the rest of the path is kept in order.
        std::vector<Vec3> path;
        for (size_t i = 0; i < n["path"].size(); ++i)
            if (auto p = ReadVec3(n["path"][i])) path.push_back(*p);
        const auto position = ReadVec3(n["position"]);
        const auto lookPoint = ReadVec3(n["lookAtPoint"]);
        // A shot needs something to place it. A single path point is not enough, while \"target\"
        // passes although follow is null, because the group supplies it. The checks come before
        // any object is created, so a rejected entry leaves nothing in the scene.
        if (!position && path.size() < 2 && !followBoat && !follow && n["follow"].AsString("") != "target") {
            Log::Warning("Cameras: " + name +
                         " has no position, path or follow target; the camera is left out");
            return nullptr;
        }
        GameObject& go = Object(name, parent);
        if (position) go.transform().SetLocalPosition(*position);
        VirtualCamera& cam = go.AddComponent<VirtualCamera>();
        cam.priority = priority;
        cam.follow = follow;
        cam.lookAt = look;
        // A fixed point replaces a named look-at object. Its helper object has no parent, so the
        // point is in world space, and it is activated here because the final activation pass
        // covers only the children of the rig and the intro. If lookAt is \"player\" too, the
        // rig's binding puts the boat back.
        if (lookPoint) {
            GameObject& aim = Object(name + " Aim", nullptr);
            aim.transform().SetPosition(*lookPoint);
            aim.SetActive(true);
            cam.lookAt = &aim.transform();
        }
        cam.path = std::move(path);
        // Any text other than \"world\" or \"target\" gives the heading binding.
        const std::string binding = n["binding"].AsString("heading");
        cam.binding = binding == "world"    ? VirtualCamera::Binding::World
                      : binding == "target" ? VirtualCamera::Binding::TargetSpace
                                            : VirtualCamera::Binding::TargetHeading;
        if (auto o = ReadVec3(n["offset"])) cam.followOffset = *o;
        if (auto d = ReadVec3(n["damping"])) cam.damping = *d;
        if (auto o = ReadVec3(n["lookOffset"])) cam.lookAtOffset = *o;
        cam.lookAtDamping = ReadFloat(n, "lookDamping", 0);
        // The limits keep the lens usable whatever the file says. The far plane stays at least 1
        // beyond the near one: near 5 with far 3 gives far 6.
        cam.lens.fieldOfView = std::clamp(ReadFloat(n, "fov", 60), 5.0f, 150.0f);
        cam.lens.nearClipPlane = std::max(0.01f, ReadFloat(n, "near", 0.3f));
        cam.lens.farClipPlane = std::max(cam.lens.nearClipPlane + 1, ReadFloat(n, "far", 2000));
        cam.shotNear = std::max(0.0f, ReadFloat(n, "shotNear", 0));
        // The range can shrink to nothing but never turn inside out: shotNear 20 with shotFar 10
        // gives 20 for both.
        cam.shotFar = std::max(cam.shotNear, ReadFloat(n, "shotFar", 1e9f));
        // A tilt (degrees down) for a shot that follows without looking at anything.
        go.transform().SetLocalEulerAngles({ReadFloat(n, "tilt", 0), 0, 0});
        // Only shots that need the boat are bound; the others keep the targets set above. The
        // field of view can be bound without following or looking at the boat.
        if (followBoat || lookBoat || n["fovFromBoat"].AsBool(false))
            rig->bindings.push_back({&cam, followBoat, lookBoat, n["fovFromBoat"].AsBool(false)});
        return &cam;
    }
};

// The race camera when the file gives none: behind and above the boat, level.
const char* kDefaultRace = R"({"name": "RaceCamera", "follow": "player", "offset": [0, 3.4, -10],
                               "tilt": 9, "damping": [0.3, 0.5, 0.3], "fov": 60})";

} // namespace

// Entries whose BoatObject has not spawned are passed over at each step, and the first match in
// roster order wins. Null also means that there is no race data, which LateUpdate takes as a sign
// to leave the shots as they are.
Transform* FollowedBoat() {
    const auto& race = RaceManager::RaceData;
    if (!race) return nullptr;
    for (const BoatData& b : race->boats)
        if (b.human && b.BoatObject) return &b.BoatObject->transform();
    // The spectator's focus counts only when no human boat has an object, so a finished player's
    // boat still comes first while it exists.
    if (ReplayCamera::Instance && ReplayCamera::Instance->focusPoint())
        return ReplayCamera::Instance->focusPoint();
    for (const BoatData& b : race->boats)
        if (b.BoatObject) return &b.BoatObject->transform();
    return nullptr;
}

float SeaHeightAt(float x, float z, float time) {
    WaterSystem::Water* water = WaterSystem::Water::Instance();
    // Minus infinity loses every std::max, so in FloorAt any land that is hit wins without a
    // special case.
    if (!water) return -INFINITY;
    const float base = water->transform().position().y;
    const auto waves = water->Waves();
    if (waves.empty()) return base;
    // The buffer has a fixed size, so the wave list is cut to kMaxWaves before it is prepared;
    // waves past that do not count here.
    std::array<WaterSystem::Kernel::PreparedWave, WaterSystem::Water::kMaxWaves> prepared{};
    const auto set = WaterSystem::Kernel::Prepare(waves.first(std::min(waves.size(), prepared.size())),
                                                  static_cast<double>(time), prepared.data());
    // The surface moves sideways as well as up: find the point whose displaced position lands
    // over (x, z) by a few fixed-point steps.
    Vec3 q{x, 0, z}, d{}, normal{};
    // For x = 10, if the point at 10 is pushed sideways by 0.5, the next guess is 9.5; if that one
    // is pushed by 0.4, the next is 9.6.
    for (int i = 0; i < 4; ++i) {
        WaterSystem::Kernel::Evaluate(set, &q, &d, &normal, 1);
        q = {x - d.x, 0, z - d.z};
    }
    // The loop moves q once more after its last evaluation, so d must be computed again to be the
    // displacement of the final q.
    WaterSystem::Kernel::Evaluate(set, &q, &d, &normal, 1);
    return base + d.y;
}

// When the file cannot be read or parsed, an empty node is passed on. Its sections are then
// absent, so the defaults apply and the built-in race camera is used.
LevelCameraObjects BuildLevelCameras(Runtime& rt, Scene& scene, const std::string& relative,
                                     const BuildOptions& options) {
    std::optional<DataNode> doc;
    std::string error;
    if (auto text = Resources::ReadText(relative)) {
        doc = DataNode::Parse(*text, &error);
        if (!doc) Log::Error("Cameras: " + relative + ": " + error + "; only the race camera is built");
    } else {
        Log::Error("Cameras: cannot read " + relative + "; only the race camera is built");
    }
    return BuildLevelCameras(rt, scene, doc ? *doc : DataNode(), options);
}

// The order matters: the rig comes first because shots register with it, the manager next because
// it receives each camera as it is built, and activation last.
LevelCameraObjects BuildLevelCameras(Runtime& rt, Scene& scene, const DataNode& root,
                                     const BuildOptions& options) {
    LevelCameraObjects out;

    GameObject& rigObject = rt.CreateObject("Cameras", &scene);
    rigObject.SetActive(false);
    Builder b{rt, scene, &rigObject.AddComponent<LevelCameraRig>()};
    b.rig->land = Layers::GetMask({root["land"].AsString("SeaBed")});
    const LayerMask obstacles = Layers::GetMask({root["land"].AsString("SeaBed")});

    // The brains of the level's main cameras take the level's blends.
    CameraBlend def = ReadBlend(root["blend"], CameraBlend{});
    // A blend entry without \"from\" or \"to\" gets \"*\" for that side, and a missing style or
    // time comes from the level's default blend.
    std::vector<CameraBrain::CustomBlend> custom;
    for (size_t i = 0; i < root["blends"].size(); ++i) {
        const DataNode& n = root["blends"][i];
        custom.push_back({n["from"].AsString("*"), n["to"].AsString("*"), ReadBlend(n, def)});
    }
    // Only the brains found at this moment get the blends, so the main cameras must exist before
    // the build.
    for (CameraBrain* brain : rt.FindObjectsOfType<CameraBrain>()) {
        brain->defaultBlend = def;
        brain->customBlends = custom;
    }

    GameObject& managerObject = b.Object("CameraManager", &rigObject.transform());
    CameraManager& manager = managerObject.AddComponent<CameraManager>();
    out.manager = &manager;

    VirtualCamera* race = nullptr;
    if (root["race"].IsObject()) race = b.Shot(root["race"], "RaceCamera", &rigObject.transform(), 10);
    // The built-in entry follows \"player\", which needs no lookup, so it can stand in when the
    // file's race entry is missing or its target is not found.
    if (!race) race = b.Shot(*DataNode::Parse(kDefaultRace), "RaceCamera", &rigObject.transform(), 10);
    manager._raceCamera = race;
    if (root["drone"].IsObject())
        manager._droneCamera =
            b.Shot(root["drone"], "DroneCamera", &rigObject.transform(), CameraManager::kUnwanted);

    for (size_t i = 0; i < root["static"].size(); ++i) {
        const DataNode& n = root["static"][i];
        const std::string name = n["name"].AsString("");
        if (name.size() < 9) {
            Log::Warning("Cameras: static camera '" + name +
                         "' needs a name of at least 9 characters (its label drops the first 9); left out");
            continue;
        }
        // A shot that cannot be built is not added, so positions in _cutsceneCameras count the
        // cameras built, not the entries in the file.
        if (VirtualCamera* c = b.Shot(n, name, &rigObject.transform(), CameraManager::kUnwanted))
            manager._cutsceneCameras.push_back(c);
    }

    // The replay shots: one group for the replay mode and the spectator camera.
    if (root["replay"].IsObject()) {
        const DataNode& r = root["replay"];
        GameObject& go = b.Object(r["name"].AsString("ReplayShots"), &rigObject.transform());
        ClearShot& group = go.AddComponent<ClearShot>();
        // The group starts below the race camera's 10; ReplayCamera::SetReplayTarget raises it
        // when it gives the group a target.
        group.priority = CameraManager::kUnwanted;
        group.minDuration = std::max(0.0f, ReadFloat(r, "minDuration", 2.0f));
        group.obstacles = obstacles;
        // Values below 1 are raised to 1, so the conversion to unsigned never sees a negative
        // number.
        group.seed = static_cast<uint32_t>(std::max(1.0, r["seed"].AsNumber(7)));
        int shots = 0;
        // Default names use the entry's position, so a left-out second entry gives ReplayShot1 and
        // ReplayShot3.
        for (size_t i = 0; i < r["shots"].size(); ++i)
            if (b.Shot(r["shots"][i], "ReplayShot" + std::to_string(i + 1), &go.transform(), 10)) ++shots;
        if (shots == 0) Log::Warning("Cameras: " + go.name() + " has no shots; the race camera stays");
        manager._replayShots = &group;
        ReplayCamera& replay = go.AddComponent<ReplayCamera>();
        // Must be set before the object wakes, because ReplayCamera::OnEnable reads the group's
        // live shot.
        replay.clearShot = &group;
        out.replay = &replay;
    }

    // The fly-through: a timeline whose camera track cuts between shots riding their paths.
    if (options.intro && root["intro"].IsObject()) {
        const DataNode& in = root["intro"];
        GameObject& go = b.Object(in["name"].AsString("IntroCameras"), nullptr);
        go.SetTag("introCameras");
        CameraTrack& track = go.AddComponent<CameraTrack>();
        // Start time of the next clip. Clips of 3 and 4 seconds start at 0 and 3, and a third
        // would start at 7; an entry that is skipped leaves no gap.
        float t = 0;
        for (size_t i = 0; i < in["clips"].size(); ++i) {
            const DataNode& n = in["clips"][i];
            const float length = std::max(0.0f, ReadFloat(n, "duration", 3));
            VirtualCamera* c = b.Shot(n, "IntroShot" + std::to_string(i + 1), &go.transform(), 50);
            if (!c || length <= 0) continue;
            c->SetEnabled(false);
            track.clips.push_back({t, length, c});
            t += length;
        }
        TimelineDirector& director = go.AddComponent<TimelineDirector>(true);
        // Read after the loop, once all clips are on the track.
        director.duration = track.Length();
        track.director = &director;
        manager._cutsceneDirector = &director;
        out.intro = &go;
    }

    if (options.label) {
        // The static camera's name, low in the middle of the screen, over everything else.
        GameObject& canvas = b.Object("CameraCanvas", nullptr);
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>().sortOrder = 10;
        GameObject& text = b.Object("StaticCamText", &canvas.transform());
        RectTransform& r = text.AddComponent<RectTransform>();
        // Anchor and pivot both sit at the bottom centre, so the 48-high label spans 40 to 88
        // above the lower edge of the canvas.
        r.SetAnchor({0.5f, 0});
        r.pivot = {0.5f, 0};
        r.anchoredPosition = {0, 40};
        r.sizeDelta = {600, 48};
        Label& label = text.AddComponent<Label>();
        label.fontSize = 30;
        label.align = TextAlign::Center;
        label.bold = true;
        manager._staticCamText = &label;
        manager.UI = &canvas;
    }

    // Everything wakes with its configuration in place; the label only in the static mode.
    for (Transform* ch : rigObject.transform().children())
        ch->gameObject().SetActive(true);
    // Replay shots sit one level deeper, under their group, and were created inactive too, so the
    // first loop does not reach them.
    for (Transform* ch : rigObject.transform().children())
        for (Transform* sub : ch->children())
            sub->gameObject().SetActive(true);
    if (manager.UI) manager.UI->SetActive(true);
    if (out.intro) {
        for (Transform* ch : out.intro->transform().children())
            ch->gameObject().SetActive(true);
        out.intro->SetActive(true);
    }
    // The parent goes last: its children are already marked active but stay asleep under it until
    // now, so they wake with all references between them set.
    rigObject.SetActive(true);
    return out;
}

} // namespace Cameras

// ---- LevelCameraRig ----

float LevelCameraRig::FloorAt(const Vec3& p) const {
    Runtime& rt = gameObject().runtime();
    // With the sea at 0.4 and land at 2.1 the floor is 2.1. With neither water nor land it is
    // minus infinity, which limits nothing.
    float y = Cameras::SeaHeightAt(p.x, p.z, rt.time());
    if (land) {
        constexpr float kTop = 1000.0f; // above any land
        RaycastHit hit;
        // The ray runs from 1000 down to -1000, so land below that is not found.
        if (Physics::Raycast({p.x, kTop, p.z}, Vec3::Down(), hit, 2 * kTop, land, false))
            y = std::max(y, hit.point.y);
    }
    return y;
}

void LevelCameraRig::OnEnable() {
    gameObject().runtime().System<VirtualCameraSystem>().floor = [this](const Vec3& p) { return FloorAt(p); };
    // Dropping the old token first keeps a repeated enable from leaving two handlers behind.
    Boat::positionReset.Remove(resetToken_);
    resetToken_ = Boat::positionReset.Add([this](Boat& boat) {
        // The event is shared by all runtimes, so resets of boats from another one are ignored.
        if (&boat.gameObject().runtime() != &gameObject().runtime()) return;
        gameObject().runtime().System<VirtualCameraSystem>().TargetWarped(boat.transform());
    });
}

void LevelCameraRig::OnDisable() {
    Boat::positionReset.Remove(resetToken_);
    resetToken_ = 0;
    // The floor function holds a pointer to this rig, so it must not outlive it. The system may
    // not be there, hence the null test.
    if (auto* sys = gameObject().runtime().FindSystem<VirtualCameraSystem>()) sys->floor = nullptr;
}

void LevelCameraRig::LateUpdate() {
    if (gameObject().runtime().unseen()) return; // no camera is placed, so none needs a target
    Transform* boat = Cameras::FollowedBoat();
    // No boat to follow once the race has been left: the shots keep theirs (the camera system
    // drops it when it is destroyed) rather than fall back to the rig's own place in the level.
    if (!boat) return;
    // Targets are written again each frame, so a change of followed boat reaches every bound shot
    // without any notice being sent.
    for (const Binding& b : bindings) {
        if (!b.camera) continue;
        if (b.follow) b.camera->follow = boat;
        if (b.lookAt) b.camera->lookAt = boat;
        // A boat without a camera of its own leaves the shot's current field of view in place.
        if (b.fovFromBoat && boat)
            if (const Boat* racer = boat->gameObject().GetComponent<Boat>(); racer && racer->cam)
                b.camera->lens.fieldOfView = racer->cam->fieldOfView;
    }
}

} // namespace Skerrow
