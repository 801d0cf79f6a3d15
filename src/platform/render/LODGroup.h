#pragma once
// platform/render/LODGroup: versions of one object at falling detail, chosen per camera by how
// much of the screen's height the object covers.
//
// Offers: levels, each with the smallest screen share at which it still shows and its renderers
// (the most detailed first); the choice honours QualitySettings::lodBias (a larger bias keeps
// detailed levels further away) and QualitySettings::maximumLODLevel (levels below it are never
// used). Below the last level's share the object is culled. RelativeHeight and LevelFor are the
// pure rules, for tests and tools.
// Hides: the choice is made before each camera renders, by hiding the other levels' renderers;
// a camera rendered inside another's turn (the sea's mirror) raises no such event, so its owner
// chooses for it with SelectAll, and again for the outer camera after it.
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

class Camera;
class Renderer;
class RenderContext;

struct LOD {
    float screenRelativeTransitionHeight = 0; // 0..1 of the screen's height
    std::vector<Renderer*> renderers;
};

class LODGroup : public Component {
public:
    /// Local size of the group, metres (the largest side of its bounds); 0 measures the renderers.
    float size = 0;
    void SetLODs(std::vector<LOD> lods) { lods_ = std::move(lods); }
    const std::vector<LOD>& GetLODs() const { return lods_; }
    int lodCount() const { return static_cast<int>(lods_.size()); }
    /// The level last chosen (-1: culled, or not chosen yet).
    int currentLevel() const { return current_; }

    /// Share of the screen's height an object of `size` metres at `distance` metres covers with a
    /// vertical field of view of `fovDeg`, times the bias (at least 0.05), so a larger bias keeps detail.
    static float RelativeHeight(float size, float distance, float fovDeg, float bias);
    /// The level for a screen share (-1: culled), skipping levels below maximumLODLevel.
    static int LevelFor(const std::vector<LOD>& lods, float relativeHeight, int maximumLevel);

    /// Chooses and shows the level for this camera.
    void Select(const Camera& camera);
    /// Select for every enabled group.
    static void SelectAll(const Camera& camera);

    void OnEnable() override;
    void OnDisable() override;

private:
    void BeforeCamera(RenderContext&, Camera& camera);
    std::vector<LOD> lods_;
    int current_ = -1;
    int subscription_ = 0;
};

} // namespace Skerrow
