#pragma once
// Water: the level's sea. When enabled it builds the wave set (hand-authored, or generated from
// the surface data's seed without disturbing the game's random sequence), publishes the waves,
// colours and textures for the water shaders, starts the shared wave sampler and sets up the
// planar reflection; after every frame's updates it schedules the sampler's job.
//
// One per level, reached through Water::Instance(). Configure surfaceData / settingsData /
// resources before the component is enabled: pass them to AddComponent, or add it to an inactive
// object. Missing assets fall back to the defaults (logged). A wave set of more than 10 waves is
// cut to the first 10 (logged): both shader paths have room for 10.
//
// What the shaders get, all global (ShaderGlobals), set when enabled unless noted:
//   "_FoamMap", "_SurfaceMap"     textures of the resources
//   "_WaveHeight"                 world y of the water object
//   "_MaxWaveHeight"              mean amplitude of the set (0 for no waves)
//   "_MaxDepth"                   visibility depth of the surface data
//   "_WaveCount"                  int, the waves in the set
//   "_CubemapTexture"             the settings' cube map, for the Cubemap reflection type
//   "_WaveDataBuffer"             USE_STRUCTURED_BUFFER on: 10 packed Wave records (24 bytes)
//   "waveData"                    USE_STRUCTURED_BUFFER off: the 20 Vec4 of GetWaveData
//   "_WaveConstants"              the 30 Vec4 of WaveConstants, what the sea's vertices sum
//   "_AbsorptionScatteringRamp"   the 128 x 4 colour ramp (rows: absorption, scattering, foam)
//   "_WaterDepthMap"              bakedDepthTex when configured, then the captured sea-bed depth
//   "_MirethWater_DepthCamParams" (depth camera y, 250, 0, 0), at the capture
//   "_CameraRoll", "_InvViewProjection"  before each camera renders
//   keywords: exactly one of _REFLECTION_CUBEMAP / _REFLECTION_PROBES / _REFLECTION_PLANARREFLECTION
//             _WATER_UNSHADOWED, _WATER_SIMPLE for a sea shaded with less (SetShading)
// A wave with zero amplitude or a wavelength that is not positive adds nothing to the sea (the
// wave sampler skips it; the formula has no value there).
#include <array>
#include <chrono>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/render/ComputeBuffer.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/Texture.h"
#include "water/PlanarReflections.h"
#include "water/WaterResources.h"
#include "water/data/WaterSettingsData.h"
#include "water/data/WaterSurfaceData.h"
#include "water/data/Wave.h"

namespace WaterSystem {

class Water : public Skerrow::Component {
public:
    enum class DebugMode : int32_t { none = 0, stationary = 1, screen = 2 }; // declared only

    static constexpr int kMaxWaves = 10;

    Water() = default;
    Water(std::shared_ptr<Data::WaterSurfaceData> surface, std::shared_ptr<Data::WaterSettingsData> settings,
          std::shared_ptr<WaterResources> res = nullptr)
        : settingsData(std::move(settings)), surfaceData(std::move(surface)), resources(std::move(res)) {}
    ~Water() override;

    /// The level's water: the one found last, else the first active Water in the loaded scenes.
    static Water* Instance();

    bool computeOverride = false; // forces the vector-array path
    std::shared_ptr<Data::WaterSettingsData> settingsData;
    std::shared_ptr<Data::WaterSurfaceData> surfaceData;
    /// The default assets; when none is given the built-in "WaterResources" is used.
    std::shared_ptr<WaterResources> resources;
    /// A pre-made sea-bed depth map, published until the capture replaces it.
    std::shared_ptr<Skerrow::Texture> bakedDepthTex;

    /// The current wave set.
    std::span<const Data::Wave> Waves() const { return _waves; }
    /// Mean amplitude of the set, metres (0 for an empty set).
    float maxWaveHeight() const { return _maxWaveHeight; }
    /// World y of the water object when the waves were set.
    float waveHeight() const { return _waveHeight; }
    bool useComputeBuffer() const { return _useComputeBuffer; }
    PlanarReflections* planarReflections() const { return _planarReflections; }
    /// Whether a sea set up for planar reflections may render its mirror (true by default). Off,
    /// it reflects the sky's cube map instead: no second render of the scene each frame, for
    /// machines that cannot afford it. Other reflection types are not affected.
    void SetMirrorAllowed(bool allowed);
    bool mirrorAllowed() const { return _mirrorAllowed; }
    /// The reflection the sea draws with: the settings' type, or the cube map for a sea whose
    /// mirror is not allowed.
    Data::ReflectionType reflectionInUse() const;
    /// How much of the sea's shading is drawn (all of it by default); each part left out saves
    /// work on every sea pixel. Without `shadows` ("_WATER_UNSHADOWED") the water takes no sun
    /// shadow; without `fine` ("_WATER_SIMPLE") the sun's glitter has no fine ripples and a
    /// captured probe is reflected without the sky's cube map under it.
    void SetShading(bool shadows, bool fine);
    bool shadowed() const { return _shadowed; }
    bool fineShading() const { return _fineShading; }

    void Init();
    /// SetupWaves, then publish the wave values and keywords; starts the sampler on first use.
    /// Throws std::out_of_range for a reflection type outside the enumeration.
    void SetWaves();
    /// The wave set: a copy of the surface data's list when `custom`, else generated from its seed.
    void SetupWaves(bool custom);
    /// The vector-array form for the shaders: entry i = (amplitude, direction, wavelength,
    /// onmiDir), entry i + 10 = (origin.x, origin.y, 0, 0); unused entries zero.
    std::array<Skerrow::Vec4, 2 * kMaxWaves> GetWaveData() const;
    /// Each wave's terms worked out once rather than per vertex, three entries per wave i (3i ..
    /// 3i + 2): (k, speed, Q * amplitude, k * amplitude^2 / n), (direction * (1 - omni), origin *
    /// omni), (omni, amplitude / n, -0.8 * amplitude / n^2, 0), with k = 2 pi / wavelength and n
    /// the set's size. A wave that adds nothing (see below) and unused entries are all zero.
    std::array<Skerrow::Vec4, 3 * kMaxWaves> WaveConstants() const;
    /// Undoes the set-up (unsubscribes, releases what Init created); the reflection component stays.
    void Cleanup();

    // ---- drawing ----
    /// The 128 x 4 colour ramp: absorption, scattering and foam rows, published to the shaders.
    void GenerateColorRamp();
    /// Renders the sea bed (layer 10) from above into the 1024 x 1024 depth map "_WaterDepthMap".
    /// Runs before the first camera draws the sea, and again one second after Init (scenery that
    /// arrived late). Cleanup takes the map back out of the shaders' values.
    void CaptureDepthMap();
    /// Whether the sea bed has been captured since Init.
    bool depthCaptured() const { return _depthCaptured; }
    /// Whether a camera has drawn this sea to the screen, complete (sea bed captured), since Init.
    bool firstFrameDrawn() const { return _firstFrameDrawn; }
    /// Raised once per Init, after the first screen camera that drew the complete sea: the level's
    /// first finished picture (what a loading screen waits for before it goes).
    static Skerrow::Event<Water&> firstCompleteFrame;
    /// Before each camera: camera values for the shaders, then the sea meshes around the look point.
    void BeginCameraRendering(Skerrow::RenderContext& context, Skerrow::Camera& camera);
    /// Per-pixel wave normals ("GERSTNER_WAVES" on the water object's renderer's shared material).
    void FragWaveNormals(bool toggle);
    /// Destroys the object at the end of the frame.
    static void SafeDestroy(Skerrow::GameObject& go);
    /// Where the sea meshes go for a look point: 6.25 m steps (toward zero), 0.25 m below the water.
    static Skerrow::Vec3 SeaPosition(const Skerrow::Vec3& waterPosition, const Skerrow::Vec3& lookPoint);

    const std::shared_ptr<Skerrow::Texture2D>& rampTexture() const { return _rampTexture; }
    const std::shared_ptr<Skerrow::RenderTexture>& depthTexture() const { return _depthTex; }
    Skerrow::Camera* depthCamera() const { return _depthCam; }
    const std::shared_ptr<Skerrow::ComputeBuffer>& waveBuffer() const { return _waveBuffer; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    static Water* _instance;
    PlanarReflections* _planarReflections = nullptr;
    bool _useComputeBuffer = false;
    bool _mirrorAllowed = true;
    bool _shadowed = true;
    bool _fineShading = true;
    void ApplyShading();
    void ApplyReflection();
    std::vector<Data::Wave> _waves;
    float _maxWaveHeight = 0;
    float _waveHeight = 0;
    std::shared_ptr<Skerrow::RenderTexture> _depthTex;
    Skerrow::Camera* _depthCam = nullptr;
    std::shared_ptr<Skerrow::Texture2D> _rampTexture;
    std::shared_ptr<Skerrow::ComputeBuffer> _waveBuffer;
    int _cameraToken = 0;
    int _endCameraToken = 0;
    bool _depthCaptured = false;
    bool _firstFrameDrawn = false;
    std::chrono::steady_clock::time_point _initAt{};
};

} // namespace WaterSystem
