#pragma once
// IslandLevel: the scenery of the Island level that is made rather than authored. The terrain
// (the island's land and the sea bed round it, one height-field collider on the "SeaBed" layer
// with its render mesh) and the navigation mesh of the sea that the computer boats plan on (the
// water inside the course's bounds and a margin, less the land and shallows, with a clearance
// that keeps hulls off the rocks).
//
// The level's scene builder calls Build once; the objects belong to that scene and go with it.
// What they are made from depends on the options alone, so it is made once per process for the
// same options (Prepare) and shared by every later load: the second race of a session does not
// generate the terrain or build the navigation mesh again.
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/nav/NavMesh.h"
#include "platform/render/Mesh.h"
#include "scenery/IslandTerrain.h"

namespace Skerrow::IslandLevel {

struct Options {
    IslandTerrainSettings terrain;
    /// Points the boats must reach (the course's waypoints); the sea area spans them plus margin.
    std::vector<Vec3> coursePoints;
    float seaMargin = 120;   // metres of sea beyond the course on every side
    float boatClearance = 6; // metres kept between a planned path and the shallows
    float minDepth = 1.2f;   // water shallower than this counts as land for planning, metres
    bool renderMesh = true;  // false: collider and navigation only (headless benchmarks)
    int renderStep = 2;      // terrain mesh detail near the island: every n-th height sample
    int farRenderStep = 32;  // detail inside the deep sea bed, which the water hides
    int tileSamples = 64;    // the render mesh comes in tiles of this many samples a side, culled apart
};

struct Objects {
    GameObject* terrain = nullptr;    // height-field collider, layer SeaBed; its children render it
    GameObject* navigation = nullptr; // the NavMeshSurface
};

/// A render tile's versions, the most detailed first, local to the terrain's origin: a near tile
/// in versions of doubling steps, or a block of the deep sea bed in one. Every mesh has its
/// borders at renderStep, so any two neighbours meet without cracks.
struct RenderTile {
    std::vector<std::shared_ptr<Mesh>> versions;
    std::vector<float> errors; // metres each version's heights stray from the first's (0)
    /// The same per part of the tile, cut into parts x parts (row by row along x): the detail of a
    /// tile often lies in a part away from the camera (hills behind a flat shore).
    int parts = 0;
    std::vector<std::vector<float>> partErrors; // per version; empty without parts
};

/// What the level's objects are made from. Shared and never changed once made.
struct Prepared {
    IslandTerrain terrain;
    std::vector<RenderTile> tiles;               // none without renderMesh
    std::shared_ptr<const Nav::NavMesh> navMesh; // null when the build failed (logged)
};

/// The prepared terrain, tiles and navigation mesh for these options: made on the first call
/// (the terrain and navigation mesh read from the cache file when it holds them, else built and
/// written there), then the same object for every call with equal options (a failed navigation
/// build is not kept, so the next call tries again). The last few option sets are kept.
std::shared_ptr<const Prepared> Prepare(const Options& options);
/// Forgets everything Prepare kept in memory (the cache files stay).
void ClearPrepared();
/// The file under the user's cache folder where Prepare keeps the terrain and navigation mesh
/// for these options between runs. A file that is corrupt or made from other inputs is not
/// trusted: it is rebuilt and rewritten, with one warning.
std::filesystem::path CachePath(const Options& options);

/// Terrain wholly this far under the water (metres), a tile or the triangles of a tile across the
/// shore, draws with the sea bed's material (the terrain shader's _SEA_BED): below the grass, rock
/// faces and beach, and what the full shader adds there (the sun's shadow, the open sky's share)
/// did not show through the water. It casts no shadow: it could shadow only more of the bed.
inline constexpr float kSeaBedTop = -1.0f;
/// A terrain tile whose top lies this far under the water (metres) draws with the deep bed's
/// material (the terrain shader's _DEEP_BED): it is below the reach of grass, rock faces, the
/// beach and caustics (which fade out by half the sea's 40 m visibility), so it looks the same.
inline constexpr float kDeepBedTop = -25.0f;

/// Creates the terrain and navigation objects in `scene` from Prepare(options).
Objects Build(Runtime& rt, Scene& scene, const Options& options);

/// The sea area the navigation mesh covers for these options and that terrain.
Nav::SeaArea SeaAreaFor(const Options& options, const IslandTerrain& terrain);
/// The terrain as the navigation mesh's land.
Nav::HeightGrid LandOf(const IslandTerrain& terrain);

} // namespace Skerrow::IslandLevel
