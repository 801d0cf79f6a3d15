#pragma once
// IslandTerrain: the Island level's land and sea bed as one grid of heights.
//
// A hilly island about 300 m across with a wobbly, closed coastline, a shallow shelf round it and a
// sea bed that falls away into deep water. One side ends in cliffs over deep water (under the
// lighthouse), a shallow sandy bay cuts into another, and the other shores have a beach with dunes
// behind it. The grid feeds the land's height-field
// collider, the navigation mesh's land and the terrain's render mesh. It is made from the
// settings alone (its own hash noise, not the game's random generator), so the same settings
// give the same island on every run.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/math/Math.h"

namespace Skerrow {

struct IslandTerrainSettings {
    uint32_t seed = 7;            // shape of the coast and hills
    Vec2 centre{0, 0};            // island centre, world xz
    float extent = 1024;          // side of the square grid, metres, centred on the island
    float spacing = 2;            // metres between height samples
    float radius = 135;           // mean shoreline radius, metres
    float coastVariation = 0.14f; // shoreline wobble as a share of the radius
    float peakHeight = 34;        // metres above the sea
    float shelfDepth = 2.5f;      // depth of the shallow water next to the shore, metres
    float seaBedDepth = 32;       // depth of the open sea, metres
    float dropOff = 100;          // metres from the shore to the deep sea bed
    // Bearings are radians about the centre as atan2(z, x): 0 east, pi/2 north.
    float cliffBearing = 0.1f; // where the cliffs face the sea (east)
    float cliffSpan = 0.8f;    // radians either side of it until the cliffs have sunk into the hills
    float cliffHeight = 14;    // metres, the cliff top above the sea (varies by about a third)
    float bayBearing = 1.62f;  // the bay's middle (north)
    float bayRadius = 58;      // metres, the bay's round shore
    float bayDepth = 42;       // metres the bay cuts into the coast
    float duneHeight = 2.2f;   // metres, the dunes behind the beaches
};

/// What the ground is made of at a point, as shares 0..1 the shader blends by (with noise, height
/// and slope): sand of the beaches and dunes, and the cliffs' rock (faces, foot and the sea bed
/// under them).
struct TerrainSurface {
    float sand = 0;
    float cliff = 0;
};

/// A render mesh of the terrain: positions, normals and vertex colours, triangles by index. The
/// colours carry the ground's TerrainSurface (r sand, g cliff, alpha 0 marks them as shares).
struct TerrainMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<ColorRGBA> colors;
    std::vector<uint32_t> indices;
};

class IslandTerrain {
public:
    /// Settings out of range (a non-positive size or spacing, a grid of more than 4097 samples a
    /// side) are replaced by the defaults' values for those fields.
    static IslandTerrain Generate(const IslandTerrainSettings& settings);
    /// The terrain Generate(settings) makes, from its heights kept before (a cache file's). Empty
    /// when they cannot be that terrain's: the wrong count, or a spot check of samples across the
    /// grid against the generator disagrees (the generator changed since they were kept).
    static std::optional<IslandTerrain> FromHeights(const IslandTerrainSettings& settings,
                                                    std::vector<float> heights);

    const IslandTerrainSettings& settings() const { return settings_; }
    Vec3 origin() const { return origin_; } // world position of sample (0, 0), y = 0
    float spacing() const { return settings_.spacing; }
    int width() const { return width_; } // samples along x
    int depth() const { return depth_; } // samples along z
    /// width * depth heights, x fastest: sample (i, j) is at origin + (i, ?, j) * spacing.
    const std::vector<float>& heights() const { return heights_; }
    float minHeight() const { return minHeight_; }
    float maxHeight() const { return maxHeight_; }

    /// Bilinear height of the grid at a world point (edge samples beyond the grid).
    float HeightAt(float x, float z) const;
    Vec3 NormalAt(float x, float z) const;
    /// Shoreline radius in the direction `angleRad` (atan2(z, x) about the centre).
    float ShoreRadius(float angleRad) const;
    /// The ground's make-up at a world point.
    TerrainSurface SurfaceAt(float x, float z) const;
    /// Farthest shoreline distance from the centre, metres.
    float maxShoreRadius() const { return maxShore_; }

    /// The terrain as triangles, taking every `step`-th sample (1 = full detail).
    TerrainMesh BuildMesh(int step = 1) const;
    /// The samples i0..i1 x j0..j1 (inclusive, clamped to the grid) as triangles, every `step`-th
    /// sample plus the last row and column, so that neighbouring windows share their edges.
    TerrainMesh BuildMesh(int step, int i0, int j0, int i1, int j1) const;
    /// The same window with its inside every `step`-th sample but its borders every
    /// `edgeStep`-th (a divisor of step), so that windows built with one edge step meet without
    /// cracks whatever their inner steps: coarse versions of a tile fit fine neighbours. Borders
    /// left out of `fineSides` (a mask of the Side bits) keep the inner step, to meet a neighbour
    /// of that step.
    enum Side { kWest = 1, kEast = 2, kSouth = 4, kNorth = 8, kAllSides = 15 }; // -x, +x, -z, +z
    TerrainMesh BuildMesh(int step, int edgeStep, int i0, int j0, int i1, int j1,
                          int fineSides = kAllSides) const;
    /// The largest height difference, metres, between a mesh of this terrain and the grid's
    /// samples under its triangles, taking every `stride`-th sample (those a mesh of that step
    /// has): what a coarse version changes of the finer one.
    float MeshError(const TerrainMesh& mesh, int stride = 1) const;
    /// The same, per part of the window i0..i1 x j0..j1 cut into `parts` x `parts` (row by row
    /// along x, from j0): each part's largest difference at the samples on or inside its edges.
    std::vector<float> MeshErrors(const TerrainMesh& mesh, int stride, int i0, int j0, int i1, int j1,
                                  int parts) const;

private:
    /// Settings made valid, coastline, grid size and origin: all but the heights.
    static IslandTerrain Layout(const IslandTerrainSettings& settings);
    void FinishFromHeights();
    void AppendSample(TerrainMesh& mesh, int i, int j) const;
    /// Calls at(i, j, difference) for every `stride`-th sample under the mesh's triangles.
    template <class At>
    void ForEachMeshDifference(const TerrainMesh& mesh, int stride, At&& at) const;
    float Evaluate(float x, float z) const;
    /// Where a point lies against the coast.
    struct Coast {
        float d = 0, angle = 0; // distance from the centre, bearing atan2(z, x)
        float base = 0;         // the coastline's radius at that bearing without the bay
        float inland = 0;       // metres from the nearest water's edge, below 0 at sea
        float cliff = 0;        // CliffShare(angle)
    };
    Coast CoastAt(float x, float z) const;
    float BaseShoreRadius(float angleRad) const; // the coastline without the bay
    float CliffShare(float angleRad) const;      // 1 along the cliffs, 0 away from them
    float BeachWidth(float angleRad) const;      // metres of sand and dunes before the hills
    Vec2 bayCentre_{};                           // the bay is a circle of bayRadius round it
    IslandTerrainSettings settings_;
    Vec3 origin_{};
    int width_ = 0, depth_ = 0;
    std::vector<float> heights_;
    float minHeight_ = 0, maxHeight_ = 0, maxShore_ = 0;
    static constexpr int kCoastHarmonics = 8;
    float coastPhase_[kCoastHarmonics] = {};
    float coastAmp_[kCoastHarmonics] = {};
};

} // namespace Skerrow
