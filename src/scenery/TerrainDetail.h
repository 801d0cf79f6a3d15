#pragma once
// TerrainDetail: the terrain's tiles at falling detail, chosen per tile and per camera by how many
// pixels a version's height error would come out at.
//
// Offers: tiles, each with its versions (the most detailed first) and each version's largest
// height error in metres; before every camera renders, each tile shows the coarsest version
// whose error, at the tile's nearest point to the camera, stays under `pixelTolerance` pixels of
// that camera's height. QualitySettings::lodBias divides the tolerance (a larger bias keeps
// detail further away) and QualitySettings::maximumLODLevel skips the most detailed versions, as
// for the scenery's LOD groups. Orthographic cameras (captures) get the most detailed version.
// Hides: the choice hides the other versions' renderers (Renderer::forceHidden), so the shadow
// map, drawn inside the camera's render, uses the camera's choice; the sea's mirror, rendered
// inside the camera's turn too, gets a choice of its own and the camera's is made again after it.
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

class Camera;
class Renderer;
class RenderContext;

class TerrainDetail : public Component {
public:
    struct Tile {
        std::vector<Renderer*> versions; // most detailed first
        std::vector<float> errors;       // metres, one per version, never falling
    };
    /// Pixels of height error allowed at the camera's height in pixels, before the bias.
    float pixelTolerance = 2.0f;
    /// Whether the terrain casts the sun's shadow; the quality level decides. With a short
    /// shadow reach the hills' shadows never fall inside it from the course.
    static bool castShadows;

    void SetTiles(std::vector<Tile> tiles);
    const std::vector<Tile>& tiles() const { return tiles_; }

    /// The version for a tile whose error budget is `tolerance` pixels where a metre comes out at
    /// `pixelsPerMetre`: the coarsest that fits, never one before `firstVersion`, else the first.
    static int VersionFor(const std::vector<float>& errors, float pixelsPerMetre, float tolerance,
                          int firstVersion);
    /// Chooses and shows every tile's version for this camera.
    void Select(const Camera& camera);

    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<Tile> tiles_;
    int subscription_ = 0, mirrorBegin_ = 0, mirrorEnd_ = 0;
};

} // namespace Skerrow
