/*
 * Turns the surface and settings assets into global shader values, then draws the sea once per
 * camera. Enabling fills in missing assets and runs Init, which publishes the waves and colour
 * ramp, prepares the mirror and subscribes to the start and end of camera rendering. From then on
 * the begin callback captures the sea bed if needed, sets the camera values and places the meshes,
 * while the end callback announces the first finished picture. Disabling runs Cleanup, which
 * resets the tokens and the capture flag so that a later Init starts afresh. Shader values and
 * keywords are global, so a second sea would overwrite the first one's.
 */
#include "water/Water.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ShaderGlobals.h"
#include "platform/scene/Resources.h"
#include "water/GerstnerWavesJobs.h"
#include "water/WaterContent.h"

namespace WaterSystem {

using Data::ReflectionType;
using Data::Wave;

// Cached by Instance() and cleared when the sea it points at is destroyed.
Water* Water::_instance = nullptr;
Skerrow::Event<Water&> Water::firstCompleteFrame;

namespace {
using Skerrow::PropertyToID;
// Shader property ids, resolved once.
const int CameraRoll = PropertyToID("_CameraRoll");
const int InvViewProjection = PropertyToID("_InvViewProjection");
const int WaterDepthMap = PropertyToID("_WaterDepthMap");
const int FoamMap = PropertyToID("_FoamMap");
const int SurfaceMap = PropertyToID("_SurfaceMap");
const int WaveHeight = PropertyToID("_WaveHeight");
const int MaxWaveHeight = PropertyToID("_MaxWaveHeight");
const int MaxDepth = PropertyToID("_MaxDepth");
const int WaveCount = PropertyToID("_WaveCount");
const int CubemapTexture = PropertyToID("_CubemapTexture");
const int WaveDataBuffer = PropertyToID("_WaveDataBuffer");
const int WaveData = PropertyToID("waveData");
const int WaveConstantsArray = PropertyToID("_WaveConstants");
const int AbsorptionScatteringRamp = PropertyToID("_AbsorptionScatteringRamp");
const int DepthCamZParams = PropertyToID("_MirethWater_DepthCamParams");
// Used as a bit in the depth camera's culling mask: 1u << 10 = 1024.
constexpr int kSeaBedLayer = 10;
} // namespace

// Clears the cache only if it points at this sea, so destroying another Water leaves the current
// one reachable.
Water::~Water() {
    if (_instance == this) _instance = nullptr;
}

// The scene is searched only while nothing is cached. With no current runtime, or no sea found,
// the result is null and the next call searches again, so callers must check it.
Water* Water::Instance() {
    if (!_instance)
        if (Skerrow::Runtime* rt = Skerrow::Runtime::Current()) _instance = rt->FindObjectOfType<Water>();
    return _instance;
}

// The assets are filled in before Init because Init and SetWaves dereference surfaceData and
// settingsData without a check. computeOverride is read here alone, so changing it later has no
// effect until the next enable.
void Water::OnEnable() {
    _useComputeBuffer = !computeOverride;
    if (!surfaceData) {
        Skerrow::Log::Warning("Water \"" + gameObject().name() +
                              "\" has no surface data; using the defaults");
        surfaceData = std::make_shared<Data::WaterSurfaceData>();
    }
    if (!settingsData) {
        Skerrow::Log::Warning("Water \"" + gameObject().name() +
                              "\" has no settings data; using the defaults");
        settingsData = std::make_shared<Data::WaterSettingsData>();
    }
    // The built-in set is registered with the store before it is loaded by name. Without a
    // runtime, or if the load gives nothing, the defaults are taken directly.
    if (!resources) {
        if (Skerrow::Runtime* rt = Skerrow::Runtime::Current()) {
            auto& store = rt->System<Skerrow::Resources>();
            WaterResources::Register(store);
            resources = store.Load<WaterResources>("WaterResources");
        }
        if (!resources) resources = WaterResources::Default();
    }
    // An unknown reflection type is thrown from SetWaves, Init's first step. It is logged here,
    // and the rest of Init, including the camera subscriptions that draw the sea, does not run.
    try {
        Init();
    } catch (const std::out_of_range& e) {
        Skerrow::Log::Error(e.what());
    }
}

void Water::OnDisable() {
    Cleanup();
}

void Water::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void Water::LateUpdate() {
    GerstnerWavesJobs::UpdateHeights();
}

// The sampler is stopped at quit rather than in OnDisable, so it outlives a sea that is switched
// off. SetWaves checks Initialized() for the same reason.
void Water::OnApplicationQuit() {
    GerstnerWavesJobs::Cleanup();
}

void Water::Init() {
    SetWaves();
    GenerateColorRamp();
    if (bakedDepthTex) Skerrow::ShaderGlobals::Values().SetTexture(WaterDepthMap, bakedDepthTex);
    _planarReflections = gameObject().GetComponent<PlanarReflections>();
    // An existing component is reused, so enabling the sea repeatedly does not pile up reflection
    // components.
    if (!_planarReflections) _planarReflections = &gameObject().AddComponent<PlanarReflections>();
    // Shared, not copied: the reflection reads the asset's record on every render.
    _planarReflections->m_settings = std::shared_ptr<PlanarReflections::PlanarReflectionSettings>(
        settingsData, &settingsData->planarSettings);
    _planarReflections->SetEnabled(reflectionInUse() == ReflectionType::PlanarReflection);
    // The string is the key that Cleanup hands to CancelInvoke; the two must stay the same.
    Invoke(
        "CaptureDepthMap", [this] { CaptureDepthMap(); }, 1.0f);
    // A token of 0 means not subscribed. The guard keeps a second Init without a Cleanup from
    // drawing the sea twice per camera. The callback holds a bare this, so Cleanup has to remove
    // it before the object goes.
    if (!_cameraToken)
        _cameraToken = Skerrow::RenderPipeline::beginCameraRendering.Add(
            [this](Skerrow::RenderContext& ctx, Skerrow::Camera& cam) { BeginCameraRendering(ctx, cam); });
    _firstFrameDrawn = false;
    _initAt = std::chrono::steady_clock::now();
    if (!_endCameraToken)
        _endCameraToken = Skerrow::RenderPipeline::endCameraRendering.Add(
            [this](Skerrow::RenderContext&, Skerrow::Camera& cam) {
                // A camera that draws to the screen has shown the finished sea.
                if (_firstFrameDrawn || !_depthCaptured || cam.targetTexture ||
                    cam.cameraType != Skerrow::CameraType::Game)
                    return;
                // Set before the event is raised, so a handler that causes another camera to
                // render cannot raise it a second time.
                _firstFrameDrawn = true;
                const double waited =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - _initAt).count();
                char line[96];
                std::snprintf(line, sizeof line,
                              "Water: first complete frame %.2f s after the sea was set up", waited);
                Skerrow::Log::Info(line);
                firstCompleteFrame.Raise(*this);
            });
}

// Fills _waves with at most kMaxWaves entries. Publishing is left to SetWaves, so calling this
// alone changes nothing in the shaders.
void Water::SetupWaves(bool custom) {
    if (custom) {
        _waves = surfaceData->_waves;
    } else {
        // Generation reseeds the global random sequence, so its state is saved here and put back
        // after the loop.
        const Skerrow::Random::State saved = Skerrow::Random::GetState();
        const int seed = surfaceData->randomSeed;
        Skerrow::Random::InitState(seed);
        const Data::BasicWaves& basic = surfaceData->_basicWaveSettings;
        const int n = basic.numWaves > 0 ? basic.numWaves : 0;
        const float A = basic.amplitude, D = basic.direction, L = basic.wavelength;
        // Only the waves the sea uses are made (a data file may ask for two billion); each is the
        // same as it would be in the full set.
        const int made = std::min(n, kMaxWaves);
        if (n > kMaxWaves)
            Skerrow::Log::Warning("Water: " + std::to_string(n) +
                                  " waves asked for, the sea uses the first " + std::to_string(kMaxWaves));
        _waves.assign(static_cast<size_t>(made), Wave{});
        for (int i = 0; i < made; ++i) {
            // The scale grows with the index and is divided by the number asked for, not the
            // number made. With n = 4 it is 0.5, 0.75, 1.0, 1.25; with n = 20 the ten waves made
            // run from 0.5 to 0.95, as the first ten of twenty would.
            const float f = Skerrow::Math::LerpUnclamped(0.5f, 1.5f, static_cast<float>(i) * (1.0f / n));
            // The order of these three draws is part of the result: swapping them gives a
            // different sea for the same seed.
            const float a = Skerrow::Random::Range(0.8f, 1.2f);
            const float d = Skerrow::Random::Range(-90.0f, 90.0f);
            const float l = Skerrow::Random::Range(0.6f, 1.4f);
            _waves[static_cast<size_t>(i)] = Wave(A * f * a, D + d, L * f * l, {0, 0}, false);
            // Wave i draws from seed + i, so it does not depend on how many waves came before it
            // or how many follow. That is what lets the set be cut short without altering the
            // waves kept.
            Skerrow::Random::InitState(seed + i + 1);
        }
        Skerrow::Random::SetState(saved);
    }
    // Only a hand-authored list can be too long here; the generated one was limited above.
    if (static_cast<int>(_waves.size()) > kMaxWaves) {
        Skerrow::Log::Warning("Water: " + std::to_string(_waves.size()) +
                              " waves given, the sea uses the first " + std::to_string(kMaxWaves));
        _waves.resize(kMaxWaves);
    }
}

// Safe to call again after the surface data changes: it rebuilds the set, republishes it and
// replaces the old buffer. The wave set has to come first, since the mean height, the count and
// the constants are all worked out from it.
void Water::SetWaves() {
    SetupWaves(surfaceData->_customWaves);
    float sum = 0;
    // Waves with zero amplitude still count in the divisor: amplitudes 1 and 0 average to 0.5.
    for (const Wave& w : _waves)
        sum += w.amplitude;
    // An empty set averages to a flat sea, not 0 / 0.
    _maxWaveHeight = _waves.empty() ? 0.0f : sum / static_cast<float>(_waves.size());
    _waveHeight = transform().position().y;

    Skerrow::PropertySheet& globals = Skerrow::ShaderGlobals::Values();
    Skerrow::KeywordSet& keywords = Skerrow::ShaderGlobals::Keywords();
    if (resources) {
        globals.SetTexture(FoamMap, resources->defaultFoamMap);
        globals.SetTexture(SurfaceMap, resources->defaultSurfaceMap);
    }
    globals.SetFloat(WaveHeight, _waveHeight);
    globals.SetFloat(MaxWaveHeight, _maxWaveHeight);
    globals.SetFloat(MaxDepth, surfaceData->_waterMaxVisibility);

    // Can throw, in which case the heights and textures above are already published but the count,
    // constants and wave data below are not.
    ApplyReflection();
    ApplyShading();
    globals.SetInt(WaveCount, static_cast<int>(_waves.size()));
    const auto constants = WaveConstants();
    globals.SetVectorArray(WaveConstantsArray, constants);

    // The keyword tells the shaders which of the two forms to read, so it is switched together
    // with the data. computeOverride selects the array form.
    if (_useComputeBuffer) {
        keywords.Enable("USE_STRUCTURED_BUFFER");
        if (_waveBuffer) _waveBuffer->Release();
        // Sized for ten records however many the set holds; _WaveCount, published above, tells the
        // shaders how many belong to the set.
        _waveBuffer = std::make_shared<Skerrow::ComputeBuffer>(kMaxWaves, static_cast<int>(sizeof(Wave)));
        _waveBuffer->SetData(_waves);
        globals.SetBuffer(WaveDataBuffer, _waveBuffer);
    } else {
        keywords.Disable("USE_STRUCTURED_BUFFER");
        const auto data = GetWaveData();
        globals.SetVectorArray(WaveData, data);
    }

    if (!GerstnerWavesJobs::Initialized()) GerstnerWavesJobs::Init();
}

// A wave's two entries lie ten apart: wave 2 fills entries 2 and 12. The offset is kMaxWaves, not
// the set's size, so the layout stays the same for any set.
std::array<Skerrow::Vec4, 2 * Water::kMaxWaves> Water::GetWaveData() const {
    std::array<Skerrow::Vec4, 2 * kMaxWaves> data{};
    for (size_t i = 0; i < _waves.size() && i < kMaxWaves; ++i) {
        const Wave& w = _waves[i];
        data[i] = {w.amplitude, w.direction, w.wavelength, w.onmiDir};
        data[i + kMaxWaves] = {w.origin.x, w.origin.y, 0, 0};
    }
    return data;
}

std::array<Skerrow::Vec4, 3 * Water::kMaxWaves> Water::WaveConstants() const {
    std::array<Skerrow::Vec4, 3 * kMaxWaves> out{};
    const float n = static_cast<float>(std::max<size_t>(_waves.size(), 1));
    for (size_t i = 0; i < _waves.size() && i < kMaxWaves; ++i) {
        const Wave& w = _waves[i];
        const float a = w.amplitude, m = w.onmiDir;
        // Worked example for wavelength 6.28318, amplitude 1 and four waves: k = 1, speed =
        // sqrt(9.8), about 3.13, and q = 0.8 / 4 = 0.2. The first entry is then (1, 3.13, 0.2,
        // 0.25), and the third holds 1 / 4 = 0.25 and -0.8 / 16 = -0.05.
        const float k = 6.28318f / w.wavelength;
        const float speed = std::sqrt(9.8f * k);
        // A zero amplitude or wavelength makes these terms infinite or not a number; they are
        // tested below before anything is stored.
        const float q = 0.8f / (a * k * n);
        const float angle = w.direction * 0.0174532924f;
        // Direction and origin are tested too, because a bad value there would pass the check on
        // wavelength and amplitude. A skipped wave leaves its three entries zero and keeps its
        // index, and it still counts in n.
        const float terms[] = {k, speed, q, angle, m, w.origin.x, w.origin.y};
        // The same waves the sampler skips: their formula has no value.
        if (!(w.wavelength > 0 && a > 0) ||
            !std::all_of(std::begin(terms), std::end(terms), [](float v) { return std::isfinite(v); }))
            continue;
        out[3 * i] = {k, speed, q * a, k * a * a / n};
        // The omni factor picks between two kinds of wave: at 0 the direction is kept and the
        // origin zeroed, at 1 the reverse. Direction 0 degrees gives (0, 1) and 90 degrees gives
        // (1, 0).
        out[3 * i + 1] = {std::sin(angle) * (1 - m), std::cos(angle) * (1 - m), w.origin.x * m,
                          w.origin.y * m};
        out[3 * i + 2] = {m, a / n, -0.8f * a / (n * n), 0};
    }
    return out;
}

ReflectionType Water::reflectionInUse() const {
    if (!settingsData) return ReflectionType::Cubemap;
    const ReflectionType t = settingsData->refType;
    return t == ReflectionType::PlanarReflection && !_mirrorAllowed ? ReflectionType::Cubemap : t;
}

// The choice is stored even if the sea is not set up for planar reflections or has no settings
// yet, so a later Init respects it. It must be stored before ApplyReflection, which reads it
// through reflectionInUse.
void Water::SetMirrorAllowed(bool allowed) {
    if (_mirrorAllowed == allowed) return;
    _mirrorAllowed = allowed;
    if (!settingsData || settingsData->refType != ReflectionType::PlanarReflection) return;
    ApplyReflection();
    // The mirror is switched on only while the sea itself is active; otherwise Init enables it
    // when the sea is next enabled.
    if (_planarReflections) _planarReflections->SetEnabled(allowed && isActiveAndEnabled());
}

void Water::SetShading(bool shadows, bool fine) {
    _shadowed = shadows;
    _fineShading = fine;
    ApplyShading();
}

// Both keywords name what is left out, hence the negations. SetWaves calls this as well, so
// choices made before the sea is enabled are published with it.
void Water::ApplyShading() {
    Skerrow::KeywordSet& keywords = Skerrow::ShaderGlobals::Keywords();
    keywords.Set("_WATER_UNSHADOWED", !_shadowed);
    keywords.Set("_WATER_SIMPLE", !_fineShading);
}

// Each case sets all three keywords, since they are global and the one from an earlier type would
// otherwise stay on. An unknown type throws before any keyword is touched.
void Water::ApplyReflection() {
    Skerrow::PropertySheet& globals = Skerrow::ShaderGlobals::Values();
    Skerrow::KeywordSet& keywords = Skerrow::ShaderGlobals::Keywords();
    const ReflectionType type = reflectionInUse();
    switch (type) {
    case ReflectionType::Cubemap:
        keywords.Enable("_REFLECTION_CUBEMAP");
        keywords.Disable("_REFLECTION_PROBES");
        keywords.Disable("_REFLECTION_PLANARREFLECTION");
        globals.SetTexture(CubemapTexture, WaterContent::SkyCubemap(settingsData->cubemapRefType));
        break;
    case ReflectionType::ReflectionProbe:
        keywords.Disable("_REFLECTION_CUBEMAP");
        keywords.Enable("_REFLECTION_PROBES");
        keywords.Disable("_REFLECTION_PLANARREFLECTION");
        break;
    case ReflectionType::PlanarReflection:
        keywords.Disable("_REFLECTION_CUBEMAP");
        keywords.Disable("_REFLECTION_PROBES");
        keywords.Enable("_REFLECTION_PLANARREFLECTION");
        break;
    default:
        throw std::out_of_range("Water: reflection type " +
                                std::to_string(static_cast<int>(settingsData->refType)) +
                                " is not one of Cubemap, ReflectionProbe, PlanarReflection");
    }
}

// Each step checks for its resource and resets the handle, so a second call finds nothing to
// release and Init can build everything again. The colour ramp texture is kept for reuse.
void Water::Cleanup() {
    if (_cameraToken) {
        Skerrow::RenderPipeline::beginCameraRendering.Remove(_cameraToken);
        _cameraToken = 0;
    }
    if (_endCameraToken) {
        Skerrow::RenderPipeline::endCameraRendering.Remove(_endCameraToken);
        _endCameraToken = 0;
    }
    // A capture still pending would otherwise run after this and create the camera and depth map
    // again.
    CancelInvoke("CaptureDepthMap");
    if (_depthCam) {
        // The camera object lives until the end of the frame, so it lets go of the depth map
        // before the map is released below.
        _depthCam->targetTexture.reset();
        SafeDestroy(_depthCam->gameObject());
        _depthCam = nullptr;
    }
    if (_depthTex) {
        _depthTex->Release();
        _depthTex.reset();
    }
    // The next sea must not read this one's released map: until it captures its own, its shader
    // takes the deep-water default.
    _depthCaptured = false;
    Skerrow::PropertySheet& globals = Skerrow::ShaderGlobals::Values();
    if (bakedDepthTex)
        globals.SetTexture(WaterDepthMap, bakedDepthTex);
    else
        globals.Remove(WaterDepthMap);
    globals.SetVector(DepthCamZParams, {0, 0, 0, 0});
    if (_waveBuffer) {
        _waveBuffer->Release();
        _waveBuffer.reset();
    }
}

// Fills the 128 x 4 texture row by row in one array of 512 colours. Column 64, for example,
// samples at t = 0.5 and writes entries 64, 192 and 320. The last column samples at 127 / 128,
// just short of 1.
void Water::GenerateColorRamp() {
    using Skerrow::ColorRGBA;
    if (!_rampTexture) {
        _rampTexture = std::make_shared<Skerrow::Texture2D>(128, 4, Skerrow::TextureFormat::RGBA32, false);
        _rampTexture->SetWrapMode(Skerrow::TextureWrapMode::Clamp);
        _rampTexture->name = "AbsorptionScatteringRamp";
    }
    std::vector<ColorRGBA> cols(512, ColorRGBA::Clear()); // row 3 stays transparent black
    const auto& foam = surfaceData->_foamSettings;
    const auto* ramp = resources ? resources->defaultFoamRamp.get() : nullptr;
    for (int i = 0; i < 128; ++i) {
        const float t = static_cast<float>(i) / 128.0f;
        cols[static_cast<size_t>(i)] = surfaceData->_absorptionRamp.Evaluate(t);
        cols[static_cast<size_t>(i) + 128] = surfaceData->_scatterRamp.Evaluate(t);
        // Stays transparent black when the resources have no foam ramp or the foam type is not one
        // of those below.
        ColorRGBA f{0, 0, 0, 0};
        switch (foam.foamType) {
        case 0:
            if (ramp) f = ramp->GetPixelBilinear(t, 0.5f);
            break;
        case 1:
            // The curve remaps where the ramp is read, so the foam's colours come from the same
            // texture as type 0 but in a different spread.
            if (ramp) f = ramp->GetPixelBilinear(foam.basicFoam.Evaluate(t), 0.5f);
            break;
        case 2:
            f = ColorRGBA::Black();
            break;
        default:
            break;
        }
        cols[static_cast<size_t>(i) + 256] = f;
    }
    _rampTexture->SetPixels(cols);
    _rampTexture->Apply();
    Skerrow::ShaderGlobals::Values().SetTexture(AbsorptionScatteringRamp, _rampTexture);
}

// The camera and the texture are created on the first capture and reused by later ones, until
// Cleanup drops them.
void Water::CaptureDepthMap() {
    using namespace Skerrow;
    _depthCaptured = true; // first: the capture's own camera render comes back through here
    if (!_depthCam) {
        GameObject& go = gameObject().runtime().CreateObject("depthCamera");
        _depthCam = &go.AddComponent<Camera>();
    }
    GameObject& camGo = _depthCam->gameObject();
    auto* data = camGo.GetComponent<PipelineCameraData>();
    if (!data) data = &camGo.AddComponent<PipelineCameraData>();
    data->renderShadows = false;
    data->requiresDepthTexture = CameraOverride::Off;
    data->requiresColorTexture = CameraOverride::Off;

    // The camera sits 4 above the water over the world's origin, not over the water object's x and
    // z. The far plane adds the same 4, so the view reaches the full visibility depth: with water
    // at y = 0 and a visibility of 40, it spans from y = 4 down to y = -40.
    camGo.transform().SetPosition({0, transform().position().y + 4, 0});
    camGo.transform().SetUp(Vec3::Forward());
    _depthCam->SetEnabled(true);
    _depthCam->orthographic = true;
    // The same 250 is published in _MirethWater_DepthCamParams below; the two must change
    // together.
    _depthCam->orthographicSize = 250;
    _depthCam->nearClipPlane = 0.01f;
    _depthCam->farClipPlane = surfaceData->_waterMaxVisibility + 4;
    _depthCam->allowHDR = false;
    _depthCam->allowMSAA = false;
    _depthCam->cullingMask = 1u << kSeaBedLayer;

    if (!_depthTex) {
        _depthTex = std::make_shared<RenderTexture>(
            RenderTextureDescriptor{1024, 1024, RenderTextureFormat::Depth, 24});
        _depthTex->SetWrapMode(TextureWrapMode::Clamp);
        _depthTex->name = "WaterDepthMap";
    }
    _depthCam->targetTexture = _depthTex;
    _depthCam->Render();
    ShaderGlobals::Values().SetTexture(WaterDepthMap, _depthTex);
    ShaderGlobals::Values().SetVector(DepthCamZParams, {camGo.transform().position().y, 250, 0, 0});
    // Enabled only for the explicit render above, so the camera does not go on rendering with the
    // others each frame.
    _depthCam->SetEnabled(false);
    _depthCam->targetTexture.reset();
}

// Only whole steps of the look point are added to the water's position, so the meshes stand still
// while it moves within a step. A look x of 20 gives 3 steps, 18.75, and -20 gives -18.75.
Skerrow::Vec3 Water::SeaPosition(const Skerrow::Vec3& waterPosition, const Skerrow::Vec3& lookPoint) {
    constexpr float step = 6.25f;
    return waterPosition + Skerrow::Vec3(step * std::trunc(lookPoint.x / step), -0.25f,
                                         step * std::trunc(lookPoint.z / step));
}

void Water::BeginCameraRendering(Skerrow::RenderContext&, Skerrow::Camera& camera) {
    using namespace Skerrow;
    if (camera.cameraType == CameraType::Preview) return;
    // The sea bed is captured before the first sea is drawn: without it the shore foam and the
    // caustics would read a missing or stale bed for the first second of every race.
    if (!_depthCaptured && &camera != _depthCam) CaptureDepthMap();
    // Set after the capture on purpose: the depth camera's render passes through here too and
    // leaves its own roll and matrix in these globals.
    PropertySheet& globals = ShaderGlobals::Values();
    globals.SetFloat(CameraRoll, camera.transform().localEulerAngles().z);
    globals.SetMatrix(InvViewProjection,
                      (camera.projectionMatrix() * camera.worldToCameraMatrix()).Inverse());
    // Without a sea material nothing is drawn, but the camera values above are still published.
    if (!resources || !resources->defaultSeaMaterial) return;
    // The meshes are centred on a point 10 units in front of the camera, so more of them lies
    // ahead than behind.
    const Vec3 look = camera.transform().TransformPoint({0, 0, 10});
    const Mat4 m =
        Mat4::TRS(SeaPosition(transform().position(), look), Quat::Identity(), transform().localScale());
    // Submitted for this camera alone, because the position was worked out from its look point.
    for (const auto& mesh : resources->defaultWaterMeshes)
        Graphics::DrawMesh(mesh, m, resources->defaultSeaMaterial, gameObject().layer(), &camera, 0, nullptr,
                           ShadowCastingMode::Off, true);
}

// Works on the shared material, so other renderers using that material change as well. Without a
// renderer or material the call does nothing.
void Water::FragWaveNormals(bool toggle) {
    auto* r = gameObject().GetComponent<Skerrow::Renderer>();
    if (!r || !r->sharedMaterial()) return;
    r->sharedMaterial()->SetKeyword("GERSTNER_WAVES", toggle);
}

// Without a current runtime the object is left as it is.
void Water::SafeDestroy(Skerrow::GameObject& go) {
    if (Skerrow::Runtime* rt = Skerrow::Runtime::Current()) rt->Destroy(go);
}

} // namespace WaterSystem
