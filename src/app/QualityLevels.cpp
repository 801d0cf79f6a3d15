#include "app/QualityLevels.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>

#include "app/AppSettings.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderPipeline.h"
#include "platform/scene/Assets.h"
#include "scenery/TerrainDetail.h"
#include "water/Water.h"
#include "water/WaterContent.h"
#include "water/WaterResources.h"
#include "water/WaterSystemFeature.h"
#include "water/data/WaterSettingsData.h"

namespace Skerrow::App {
namespace {

WaterSystem::PlanarReflections::ResolutionMulltiplier Multiplier(int divisor) {
    using M = WaterSystem::PlanarReflections::ResolutionMulltiplier;
    switch (std::clamp(divisor, 1, 4)) {
    case 1:
        return M::Full;
    case 2:
        return M::Half;
    case 3:
        return M::Third;
    default:
        return M::Quarter;
    }
}

// One mesh set per density, made on first use and kept: switching back and forth costs nothing.
const std::vector<std::shared_ptr<Mesh>>& SeaFor(float density) {
    static std::map<float, std::vector<std::shared_ptr<Mesh>>> sets;
    auto it = sets.find(density);
    if (it == sets.end()) it = sets.emplace(density, WaterSystem::WaterContent::SeaMeshes(density)).first;
    return it->second;
}

} // namespace

const std::array<QualityLevel, 3>& QualityLevels() {
    // High is the full look; each step down sheds what the software rasteriser pays most for.
    // Vertices are shaded on the thread that draws, so every extra render of the scene (the
    // mirror, the shadow map) costs it the scene's geometry again: Low drops the mirror and below
    // High the sun casts no shadows (seen from the course they fell on little but the island's
    // far ground; 0 to 0.2 % of the pixels differ). Pixels are shaded on the rasteriser's
    // threads: render scale, caustics (the sea bed's pattern) and the floating-point scene target.
    // High's sun shadows fall mostly on the boats themselves: a 1024-texel map over the shadows'
    // reach looks the same there as a 2048 one, and its render and every read of it cost less.
    // High draws 80 % of the window's lines: side by side with 90 % the boats and the glitter look
    // much the same (a touch softer), and the sea's pixels are most of what the rasteriser's
    // threads shade. What sets High apart is its light: shadows, bloom, the finer mirror and sea.
    static const std::array<QualityLevel, 3> levels{{
        {"Low", 512, 4, 0.55f, 0.5f, 0.4f, 50.0f, false, false, false, false, false, false, false},
        {"Medium", 1024, 4, 0.75f, 0.75f, 0.8f, 80.0f, true, true, false, false, false, false},
        {"High", 1024, 3, 0.8f, 1.0f, 1.0f, 120.0f, true, true, true},
    }};
    static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(levels)>> == kQualityLevels.size(),
                  "the settings panel offers every level");
    return levels;
}

std::optional<int> QualityIndexByName(std::string_view name) {
    const auto& levels = QualityLevels();
    for (size_t i = 0; i < levels.size(); ++i) {
        const std::string_view n = levels[i].name;
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

float QualityRenderScale(float levelScale, float cap, int windowHeight) {
    if (windowHeight <= 0 || cap <= 0) return cap * levelScale;
    const float floor =
        std::min(1.0f, static_cast<float>(kMinRenderLines) / (static_cast<float>(windowHeight) * cap));
    return cap * std::max(levelScale, floor);
}

int DefaultQualityLevel() {
    const GraphicsDevice* device = GraphicsDevice::Current();
    return device && device->info().software() ? kSoftwareQualityLevel : kDefaultQualityLevel;
}

int StoredQualityLevel(const Prefs& prefs) {
    const int fallback = DefaultQualityLevel();
    if (!prefs.HasKey(kQualityLevelPref)) return fallback;
    const int v = prefs.GetInt(kQualityLevelPref, fallback);
    if (v >= 0 && v < static_cast<int>(QualityLevels().size())) return v;
    Log::Warning(std::string("preferences: ") + kQualityLevelPref + " = " + std::to_string(v) +
                 " is not a quality level (0 to " + std::to_string(QualityLevels().size() - 1) + "); using " +
                 QualityLevels()[fallback].name);
    return fallback;
}

bool StoreQualityLevel(int level) {
    Prefs prefs(Prefs::DefaultPath());
    prefs.SetInt(kQualityLevelPref, std::clamp(level, 0, static_cast<int>(QualityLevels().size()) - 1));
    return prefs.Save();
}

void QualityManager::RegisterTemplate(Runtime& rt) {
    rt.System<Assets>().RegisterTemplate(kTemplateAddress,
                                         [](GameObject& root) { root.AddComponent<QualityManager>(); });
}

void QualityManager::Start() {
    level_ = StoredQualityLevel(gameObject().runtime().System<Prefs>());
    QualitySettings::qualityLevel = level_;
    Apply();
}

void QualityManager::SetLevel(int level) {
    level_ = std::clamp(level, 0, static_cast<int>(QualityLevels().size()) - 1);
    Prefs& prefs = gameObject().runtime().System<Prefs>();
    if (!prefs.HasKey(kQualityLevelPref) || prefs.GetInt(kQualityLevelPref, -1) != level_)
        prefs.SetInt(kQualityLevelPref, level_);
    QualitySettings::qualityLevel = level_;
    Apply();
}

void QualityManager::LateUpdate() {
    // The settings panel stores the level; follow what is stored, and a level's new water.
    const Prefs& prefs = gameObject().runtime().System<Prefs>();
    if (prefs.HasKey(kQualityLevelPref)) {
        const int stored = prefs.GetInt(kQualityLevelPref, level_);
        if (stored != level_ && stored >= 0 && stored < static_cast<int>(QualityLevels().size())) {
            level_ = stored;
            QualitySettings::qualityLevel = level_;
        }
    }
    if (QualitySettings::qualityLevel != level_ && QualitySettings::qualityLevel >= 0 &&
        QualitySettings::qualityLevel < static_cast<int>(QualityLevels().size()))
        SetLevel(QualitySettings::qualityLevel);
    if (applied_ != level_ || appliedWater_ != WaterSystem::Water::Instance()) Apply();
}

void QualityManager::Apply() {
    applied_ = level_;
    // Nothing is drawn without a renderer: a headless race keeps its sea and its costs.
    if (!RenderPipeline::available()) return;
    const QualityLevel& q = QualityLevels()[static_cast<size_t>(level_)];
    PipelineSettings& ps = RenderPipeline::settings();
    ps.mainLightShadowmapResolution = q.shadowMapSize;
    ps.shadowDistance = q.shadowDistance;
    ps.supportsHDR = q.hdr;
    ps.supportsMainLightShadows = q.sunShadows;
    for (const auto& f : RenderPipeline::features(0))
        if (auto* w = dynamic_cast<WaterSystem::WaterSystemFeature*>(f.get())) w->caustics = q.caustics;
    QualitySettings::lodBias = q.lodBias;
    TerrainDetail::castShadows = q.terrainShadows;
    if (!renderScaleToken_)
        renderScaleToken_ = RenderPipeline::beginCameraRendering.Add([this](RenderContext&, Camera& cam) {
            // After the application settings' own cap (added before this): a share of it.
            if (cam.cameraType != CameraType::Game || cam.targetTexture) return;
            const float cap = AppSettings::Instance ? AppSettings::Instance->maxScale : 1.0f;
            RenderPipeline::settings().renderScale = QualityRenderScale(
                QualityLevels()[static_cast<size_t>(level_)].renderScale, cap, cam.pixelHeight());
        });
    WaterSystem::Water* water = WaterSystem::Water::Instance();
    appliedWater_ = water;
    if (!water) return;
    if (water->settingsData) {
        auto& planar = water->settingsData->planarSettings;
        const auto multiplier = Multiplier(q.reflectionDivisor);
        if (planar.m_ResolutionMultiplier != multiplier) {
            planar.m_ResolutionMultiplier = multiplier;
            // The mirror keeps the texture it made first: start it again to get the new size.
            if (WaterSystem::PlanarReflections* mirror = water->planarReflections();
                mirror && mirror->enabled()) {
                mirror->SetEnabled(false);
                mirror->SetEnabled(true);
            }
        }
    }
    water->SetMirrorAllowed(q.mirror);
    water->SetShading(q.seaShadows, q.seaFineShading);
    if (water->resources) water->resources->defaultWaterMeshes = SeaFor(q.seaDensity);
}

void QualityManager::OnDestroy() {
    RenderPipeline::beginCameraRendering.Remove(renderScaleToken_);
    renderScaleToken_ = 0;
}

} // namespace Skerrow::App
