/*
 * Turns one number, the time of day, into the colours and angles of sun, sky, fog, ambient light
 * and clouds. The parser hands back four gradients or none; SetGradients copies them into the
 * controller and belongs before Awake, which already applies a preset. Presets, the automatic
 * swing and outside writes to the time field end in SetTimeOfDay, which pushes the result into the
 * render settings and shader globals. Clouds are drawn camera by camera, from hooks held between
 * OnEnable and OnDisable. The fog override writes the same global fog colour in LateUpdate,
 * replacing what an Update set.
 */
#include "scenery/DayNight.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ReflectionProbe.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/ShaderGlobals.h"
#include "platform/scene/DataFile.h"
#include "platform/scene/Resources.h"

namespace Skerrow {

namespace {

const PropertyId kRotation = PropertyToID("_Rotation");
const PropertyId kTint = PropertyToID("_Tint");
const PropertyId kNightFade = PropertyToID("_NightFade");

// Assigns out only after the whole list has passed, so a failed parse leaves it untouched. The
// error string is optional and gets the first fault found.
bool ParseGradient(const DataNode& root, const char* field, const std::string& file, Math::Gradient& out,
                   std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = file + ": field '" + field + "' " + why;
        return false;
    };
    const DataNode& keys = root[field];
    if (keys.IsNull()) return fail("is missing");
    if (!keys.IsArray() || keys.size() == 0) return fail("must be a non-empty list of colour keys");
    std::vector<Math::Gradient::ColorKey> colours;
    // Starts below the valid range so that a first key at 0 passes. The test is strict, so two
    // keys may share one g.
    float last = -1;
    for (size_t i = 0; i < keys.size(); ++i) {
        const DataNode& k = keys[i];
        const std::string at = "key " + std::to_string(i);
        const DataNode& g = k["g"];
        const DataNode& c = k["colour"];
        if (!g.IsNumber() || g.AsNumber(0) < 0 || g.AsNumber(0) > 1)
            return fail(at + ": \"g\" must be a number in 0..1");
        if (static_cast<float>(g.AsNumber(0)) < last) return fail(at + ": \"g\" values must rise");
        if (!c.IsArray() || (c.size() != 3 && c.size() != 4))
            return fail(at + ": \"colour\" must be [r, g, b] or [r, g, b, a]");
        // A colour of three numbers keeps the alpha of 1.
        float v[4] = {0, 0, 0, 1};
        for (size_t j = 0; j < c.size(); ++j) {
            if (!c[j].IsNumber() || c[j].AsNumber(-1) < 0 || c[j].AsNumber(-1) > 1)
                return fail(at + ": \"colour\" values must be numbers in 0..1");
            v[j] = static_cast<float>(c[j].AsNumber(0));
        }
        last = static_cast<float>(g.AsNumber(0));
        colours.push_back({{v[0], v[1], v[2], v[3]}, last});
    }
    // The separate alpha track is 1 from end to end.
    out = Math::Gradient(std::move(colours), {{1, 0}, {1, 1}});
    return true;
}

} // namespace

std::optional<DayNightGradients> ParseDayNightGradients(const std::string& text, const std::string& file,
                                                        std::string* error) {
    std::string parseError;
    auto root = DataNode::Parse(text, &parseError);
    if (!root) {
        if (error) *error = file + ": " + parseError;
        return std::nullopt;
    }
    if (!root->IsObject()) {
        if (error) *error = file + ": the top level must be an object";
        return std::nullopt;
    }
    DayNightGradients g;
    // The chain stops at the first bad field, so the error names that one and no half-filled set
    // gets out.
    if (!ParseGradient(*root, "sunColour", file, g.sun, error) ||
        !ParseGradient(*root, "skyboxColour", file, g.skybox, error) ||
        !ParseGradient(*root, "ambientColour", file, g.ambient, error) ||
        !ParseGradient(*root, "fogColour", file, g.fog, error))
        return std::nullopt;
    return g;
}

std::optional<DayNightGradients> LoadDayNightGradients(const std::string& relative, std::string* error) {
    auto text = Resources::ReadText(relative);
    if (!text) {
        if (error) *error = relative + ": cannot be read";
        return std::nullopt;
    }
    return ParseDayNightGradients(*text, relative, error);
}

// ---- DayNightController ---------------------------------------------------------------------------

float DayNightController::TimeToGradient(float t) {
    // Folds the day about noon: 0.25 and 0.75 both give 0.5.
    return std::fabs(2.0f * t - 1.0f);
}

// Nothing is redrawn here; the new colours show at the next SetTimeOfDay.
void DayNightController::SetGradients(const DayNightGradients& g) {
    _sunColour = g.sun;
    _skyboxColour = g.skybox;
    _ambientColour = g.ambient;
    _fogColour = g.fog;
}

DayNightController::~DayNightController() {
    // A later controller may have taken the slot in its own Awake; it must not be cleared then.
    if (_instance == this) _instance = nullptr;
}

void DayNightController::Awake() {
    // Must come first: SetTimeOfDay finds the probes through this pointer and would skip them.
    _instance = this;
    _currentPreset = 2;
    SetTimeOfDay(_presets.size() > 2 ? _presets[2] : time, true);
    _prevTime = time;
}

void DayNightController::Update() {
    // The swing takes 2 / speed seconds there and back. At its ends g is 0.5, so the night fade
    // gets no further than 0.5.
    if (autoIcrement) time = Math::PingPong(gameObject().runtime().time() * speed, 1.0f) * 0.5f + 0.25f;
    // Also picks up a time written from outside, without the cost of rendering the probes.
    if (time != _prevTime) SetTimeOfDay(time, false);
}

void DayNightController::SelectPreset(float input) {
    DayNightController* dn = _instance;
    if (!dn || dn->_presets.empty()) return;
    const int n = static_cast<int>(dn->_presets.size());
    // In the default rounding mode 0.5 gives 0 and does not step, while 1.5 gives 2.
    dn->_currentPreset += static_cast<int>(std::nearbyint(input)); // halves to even
    // The remainder of a negative number is negative, hence the second pass: with six presets -1
    // becomes 5, and 6 becomes 0.
    dn->_currentPreset = ((dn->_currentPreset % n) + n) % n;
    dn->gameObject().runtime().System<Prefs>().SetInt(PresetKey, dn->_currentPreset);
    dn->SetTimeOfDay(dn->_presets[static_cast<size_t>(dn->_currentPreset)], true);
}

void DayNightController::SetTimeOfDay(float t, bool reflectionUpdate) {
    time = t;
    _prevTime = t;
    const float g = TimeToGradient(t);
    if (reflectionUpdate && _instance)
        for (ReflectionProbe* p : _instance->reflections)
            if (p) p->RenderProbe();
    if (_sun) {
        Transform& s = _sun->transform();
        // Starting again from a fixed pose keeps the turns from piling up call after call. The
        // last factor is the daily turn: -90 degrees at 0.25, none at noon, 90 at 0.75.
        s.SetRotation(Quat::Euler(90, 0, 0)); // forward straight down
        s.SetRotation(s.rotation() * Quat::AngleAxis(_northHeading, Vec3::Forward()) *
                      Quat::AngleAxis(_tilt, Vec3::Up()) *
                      Quat::AngleAxis(t * 360.0f - 180.0f, Vec3::Right()));
        _sun->color = _sunColour.Evaluate(g);
    }
    if (_skybox) {
        // The sky drifts by 20 degrees over a whole day, from 75 through 85 at noon to 95.
        _skybox->SetFloat(kRotation, (t - 0.5f) * 20.0f + 85.0f);
        _skybox->SetColor(kTint, _skyboxColour.Evaluate(g));
    }
    if (clouds) clouds->SetEulerAngles({0, t * 22.5f + cloudOffset, 0});
    // Zero up to g = 1/3 and full from 2/3. Preset 0.35 has g 0.3 and stays at 0; preset 0.27 has
    // g 0.46 and gets 0.38.
    const float nightFade = std::clamp(g * 3.0f - 1.0f, 0.0f, 1.0f);
    ShaderGlobals::Values().SetFloat(kNightFade, nightFade);
    // The sky draws its stars only with this keyword, from where the fade lets them show.
    ShaderGlobals::Keywords().Set("_STARS", nightFade > 0.01f);
    // Fog and sky ambient must be written before the horizon and ground colours below, which are
    // mixed from them.
    RenderSettings::fogColor = _fogColour.Evaluate(g);
    RenderSettings::ambientSkyColor = _ambientColour.Evaluate(g);
    // The renderer lights with three ambient colours; the horizon and the ground follow the sky's
    // so that the whole ambient dims at night, not only light from above.
    const ColorRGBA a = RenderSettings::ambientSkyColor, f = RenderSettings::fogColor;
    RenderSettings::ambientEquatorColor = {(a.r + f.r) * 0.5f, (a.g + f.g) * 0.5f, (a.b + f.b) * 0.5f, 1};
    RenderSettings::ambientGroundColor = {a.r * 0.55f, a.g * 0.55f, a.b * 0.5f, 1};
}

// ---- CloudManager ---------------------------------------------------------------------------------

void CloudManager::OnEnable() {
    // The callbacks capture this object, so the tokens are kept for OnDisable to take them off
    // again.
    token_ =
        RenderPipeline::beginCameraRendering.Add([this](RenderContext&, Camera& cam) { BeforeCamera(cam); });
    // Reflections show the clouds too.
    captureToken_ =
        ReflectionProbe::beforeCapture.Add([this](ReflectionProbe&, Camera& cam) { BeforeCamera(cam); });
    Init();
}

void CloudManager::OnDisable() {
    RenderPipeline::beginCameraRendering.Remove(token_);
    ReflectionProbe::beforeCapture.Remove(captureToken_);
}

void CloudManager::Init() {
    transform().SetLocalScale({scale, scale, scale});
    // Emptied first, since enabling again would otherwise list the clouds twice. Children added
    // later are not drawn until the next Init.
    _clouds.clear();
    for (Transform* child : transform().children()) {
        Cloud c;
        c.T = child;
        if (auto* r = child->gameObject().GetComponent<MeshRenderer>()) {
            c.Mesh = r->mesh;
            // BeforeCamera draws the mesh itself; the child's own renderer would draw it a second
            // time.
            r->SetEnabled(false);
        }
        _clouds.push_back(std::move(c));
    }
}

void CloudManager::BeforeCamera(Camera& camera) {
    if (camera.cameraType == CameraType::Preview) return;
    // Puts a cloud at scale times its full-size offset from the camera, so its direction is
    // unchanged. With scale 0.1, a camera at x 100 and a cloud at 800, it lands at 90 + 80 = 170:
    // 70 away instead of 700. The position is rewritten per camera, so the matrices are read right
    // after it.
    transform().SetPosition(camera.transform().position() * (1.0f - scale));
    for (const Cloud& c : _clouds)
        if (c.Mesh && c.T) Graphics::DrawMesh(c.Mesh, c.T->localToWorldMatrix(), material, kLayer, &camera);
}

// ---- FogOverride ----------------------------------------------------------------------------------

void FogOverride::LateUpdate() {
    // Repeated per frame because SetTimeOfDay writes this colour too. The horizon ambient keeps
    // the gradient's fog, mixed in earlier.
    RenderSettings::fogColor = mFogColor;
}

} // namespace Skerrow
