#pragma once
// TerrainDetail: the terrain's tiles at falling detail, chosen per tile and per camera by how many
// pixels a version's height error would come out at.
//
// Offers: tiles, each with its versions (the most detailed first) and each version's largest
// height error in metres, over the whole tile or per part of it; before every camera renders,
// each tile shows the coarsest version whose error, at the nearest point to the camera of the
// tile (or of each part), stays under `pixelTolerance` pixels of that camera's height.
// QualitySettings::lodBias divides the tolerance (a larger bias keeps detail further away) and
// QualitySettings::maximumLODLevel skips the most detailed versions, as for the scenery's LOD groups.
// Orthographic cameras (captures) get the most detailed version. Hides: the choice hides the other versions'
// renderers (Renderer::forceHidden), so the shadow map, drawn inside the camera's render, uses the camera's
// choice; the sea's mirror, rendered inside the camera's turn too, gets a choice of its own and the camera's
// is made again after it.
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
        /// Optional: the tile cut into parts x parts over its bounds' x and z (row by row along
        /// x), each version's error per part (metres, never falling from version to version).
        int parts = 0;
        std::vector<std::vector<float>> partErrors;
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
    /// The same with an error and a pixels-per-metre for each part: the coarsest version that
    /// fits in every part.
    static int VersionFor(const std::vector<std::vector<float>>& partErrors,
                          const std::vector<float>& pixelsPerMetre, float tolerance, int firstVersion);
    /// Chooses and shows every tile's version for this camera.
    void Select(const Camera& camera);

    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<Tile> tiles_;
    std::vector<float> ppm_; // scratch: pixels per metre at each part of a tile
    int subscription_ = 0, mirrorBegin_ = 0, mirrorEnd_ = 0;
};

} // namespace Skerrow
