#pragma once
// Quality levels: Low, Medium and High, each a set of render costs (sun shadow map and its reach,
// the sea's mirror and its resolution, caustics, render scale, sea mesh density, the scene's
// target format) and the post-processing profile of the quality volume. The player's level lives in the
// preferences; `--quality` sets and stores it.
//
// QualityManager, a manager that lives for the whole run, follows the stored level: it sets
// QualitySettings::qualityLevel (which DefaultVolume watches) and applies the render costs to the
// pipeline and to the level's water whenever the level or the water changes.
#include <array>
#include <optional>
#include <string_view>

#include "app/GameSettings.h"
#include "platform/core/Event.h"
#include "platform/scene/Managers.h"

namespace Skerrow {
class Camera;
class Prefs;
class RenderContext;
class Runtime;
} // namespace Skerrow

namespace Skerrow::App {

struct QualityLevel {
    const char* name;
    int shadowMapSize;     // texels per side of the sun's shadow map
    int reflectionDivisor; // the mirror renders at 1 / this of the camera's size (1 to 4)
    float renderScale;     // share of the window the game cameras render at
    float seaDensity;      // sea grid lines per metre, against the finest sea
    float lodBias;         // level-of-detail distances are multiplied by it (hulls, scenery)
    float shadowDistance;  // metres from the camera the sun's shadows reach
    bool mirror;           // the sea mirrors the scene (else it reflects the sky's cube map)
    bool caustics;         // light patterns on the shallow sea bed
    bool hdr;              // the scene is drawn to a floating-point target for the post stack
    // The sun casts shadows at all. From the course they fall on the island's ground and its
    // props only, far off and small, yet the shadow map costs a render of the casters and every
    // lit pixel its reads: the lower levels go without.
    bool sunShadows = true;
    // The island casts the sun's shadow (seen from the course, a reach under ~100 m finds nothing
    // it falls on).
    bool terrainShadows = true;
    // The sea takes the sun's shadow (faint on water, and three shadow-map reads a sea pixel).
    bool seaShadows = true;
    // The sun's glitter on the sea breaks up in fine ripples; the sky's cube map under the probe.
    bool seaFineShading = true;
};

inline constexpr const char* kQualityLevelPref = kQualityPref; // index into QualityLevels()
inline constexpr int kDefaultQualityLevel = 2;                 // High
inline constexpr int kSoftwareQualityLevel = 0;                // Low, on a software rasteriser

/// The level to start with when none is stored: High, or Low when the frames are drawn by the CPU
/// (at 1280x720 on 15 software threads, High runs at about 35-40 fps there, Low at about 80-90).
int DefaultQualityLevel();

/// Low, Medium, High (index 0, 1, 2).
const std::array<QualityLevel, 3>& QualityLevels();
/// Index of a level by name, any case ("low", "Medium"); none for another text.
std::optional<int> QualityIndexByName(std::string_view name);
/// The share of the window a game camera renders at: the application's cap times the level's
/// share, but never fewer lines than kMinRenderLines (or the window's own, if it has fewer): a
/// small window has no pixels to spare, and costs little at full size.
inline constexpr int kMinRenderLines = 360;
float QualityRenderScale(float levelScale, float cap, int windowHeight);
/// The stored level brought into range (nothing stored or a bad value, the last with one warning,
/// gives DefaultQualityLevel()).
int StoredQualityLevel(const Prefs& prefs);

/// A level given on the command line: stored in the player's preferences before the game starts,
/// so the menu's settings and every later run see it. False when the store could not be written.
bool StoreQualityLevel(int level);

class QualityManager : public Manager {
public:
    static constexpr const char* kTemplateAddress = "QualityManager";
    static void RegisterTemplate(Runtime& rt);

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    /// Stores and applies a level (out-of-range indexes are clamped).
    void SetLevel(int level);
    int level() const { return level_; }

private:
    void Apply();
    int level_ = kDefaultQualityLevel;
    int applied_ = -1;
    const void* appliedWater_ = nullptr;
    Event<RenderContext&, Camera&>::Token renderScaleToken_ = 0;
};

} // namespace Skerrow::App
