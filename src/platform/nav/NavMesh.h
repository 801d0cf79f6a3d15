#pragma once
// platform/nav: the navigation mesh of a level's sea, and path queries on it.
//
// Offers: NavMesh::Build turns a sea area (a rectangle of water at sea level, minus the land of
// a height grid and any extra convex footprints) into a navigation mesh that keeps an agent
// radius of clearance from every shore and from the rectangle's edge. CalculatePath finds a path
// between two world points over the polygons whose area is in a mask, and reports whether it is
// complete, partial (the goal cannot be reached: the path ends at the reachable point nearest to
// it) or invalid (an end point is not near the mesh), with its corner points. NavMeshSurface is
// the component a level puts in its scene to build the mesh when the level loads and make it the
// one that Navigation::CalculatePath queries while the scene is loaded.
// Hides: Recast (voxelisation, regions, polygon mesh) and Detour (mesh data, A* and string
// pulling). Queries run on the main thread only; a mesh is not safe to query from two threads.
//
// Areas: every sea polygon is area 0 ("Walkable"). An area mask has bit n set for area n; 255
// covers areas 0 to 7, and a mask without bit 0 finds nothing.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"

namespace Skerrow::Nav {

/// Land and sea bed as a regular grid of heights, x fastest: sample (i, j) lies at
/// (origin.x + i * spacing, heights[j * width + i], origin.z + j * spacing).
struct HeightGrid {
    Vec3 origin{};              // world position of sample (0, 0); its y is ignored
    float spacing = 1.0f;       // metres between samples
    int width = 0, depth = 0;   // sample counts along x and z
    std::vector<float> heights; // width * depth world heights, metres

    bool Valid() const;
    /// Bilinear height at a world point; outside the grid the nearest edge sample holds.
    float Sample(float x, float z) const;
};

/// The water a level's boats may use.
struct SeaArea {
    Vec2 min{-400, -400}, max{400, 400};     // xz rectangle of sea, metres
    float seaLevel = 0.0f;                   // height of the still water
    const HeightGrid* land = nullptr;        // optional terrain; points shallower than minDepth are land
    float minDepth = 1.0f;                   // water shallower than this (metres) counts as land
    std::vector<std::vector<Vec2>> blockers; // extra convex xz footprints cut out (rocks, piers)
};

struct BuildSettings {
    float cellSize = 2.0f;       // horizontal voxel size, metres (halving it takes ~4x the time)
    float cellHeight = 0.2f;     // vertical voxel size, metres
    float agentRadius = 6.0f;    // clearance kept from land and the sea area's edge, metres
    float agentHeight = 2.0f;    // metres
    float searchRadius = 12.0f;  // how far from the mesh a query's end points may lie, metres
    float maxEdgeLength = 24.0f; // longest polygon edge along a border, metres
    int minRegionCells = 64;     // smaller islands of water are dropped
};

enum class PathStatus { Complete, Partial, Invalid };

/// A path query's result. Corner 0 is the start point (on the mesh); the last corner is the goal
/// (complete) or the reachable point nearest to it (partial). Invalid paths have no corners.
struct NavPath {
    PathStatus status = PathStatus::Invalid;
    std::vector<Vec3> corners;
    void Clear() {
        status = PathStatus::Invalid;
        corners.clear();
    }
};

struct BuildStats {
    int polygons = 0;
    int vertices = 0;
    int gridWidth = 0, gridDepth = 0; // voxel grid
    double milliseconds = 0;
};

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// Builds the mesh; null (and the reason in `error`) for an empty or malformed sea area, or
    /// when no water is left after cutting out the land.
    static std::unique_ptr<NavMesh> Build(const SeaArea& sea, const BuildSettings& settings,
                                          std::string* error = nullptr);

    /// Path from `from` to `to` over areas in `areaMask`; returns whether a path (complete or
    /// partial) was found. `path` is overwritten; its storage is reused between queries.
    bool CalculatePath(const Vec3& from, const Vec3& to, int areaMask, NavPath& path) const;
    /// The point of the mesh nearest to `p` within `maxDistance` (horizontal), if any.
    bool SamplePosition(const Vec3& p, float maxDistance, Vec3& hit) const;

    /// The built mesh as bytes (its settings, stats and Detour's tile data), for a cache file.
    std::vector<uint8_t> Serialize() const;
    /// A mesh from Serialize()'s bytes; null (and the reason in `error`) when they are not a mesh
    /// this build reads. The bytes must come from Serialize: check them (a cache file's seal)
    /// before, as the tile data itself is trusted.
    static std::unique_ptr<NavMesh> Deserialize(std::span<const uint8_t> bytes, std::string* error = nullptr);

    const BuildStats& stats() const { return stats_; }
    const BuildSettings& settings() const { return settings_; }
    /// The mesh's polygons as triangles (for drawing and tests): 3 points per triangle.
    std::vector<Vec3> Triangles() const;

private:
    struct Impl;
    NavMesh();
    std::unique_ptr<Impl> impl_;
    BuildSettings settings_;
    BuildStats stats_;
};

/// Holds a level's NavMesh and makes it the active one while enabled. Constructed with a sea
/// area it builds the mesh when first enabled (that is, when the level loads); default-constructed
/// it waits for Build.
class NavMeshSurface : public Component {
public:
    NavMeshSurface() = default;
    /// The surface keeps its own copy of `land` (the sea's land pointer is ignored).
    NavMeshSurface(SeaArea sea, BuildSettings settings, HeightGrid land = {});
    /// A surface for a mesh built before (and maybe shared with earlier loads of the level): it
    /// builds nothing, only makes that mesh the active one while enabled.
    explicit NavMeshSurface(std::shared_ptr<const NavMesh> built);

    SeaArea sea;
    BuildSettings settings;
    /// Keeps a copy of the land so the mesh can be rebuilt after the caller's grid is gone.
    void SetLand(HeightGrid land);
    /// (Re)builds now; false and a logged error when the sea area yields no mesh.
    bool Build();
    const NavMesh* mesh() const { return mesh_.get(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    HeightGrid land_;
    bool buildOnEnable_ = false;
    std::shared_ptr<const NavMesh> mesh_;
};

/// The active navigation mesh of the running engine.
class Navigation : public RuntimeSystem {
public:
    explicit Navigation(Runtime&) {}
    void SetActive(const NavMesh* mesh) { active_ = mesh; }
    void ClearActive(const NavMesh* mesh) {
        if (active_ == mesh) active_ = nullptr;
    }
    const NavMesh* active() const { return active_; }

    /// Queries the active mesh of the current runtime; with none the path is invalid.
    static bool CalculatePath(const Vec3& from, const Vec3& to, int areaMask, NavPath& path);

private:
    const NavMesh* active_ = nullptr;
};

} // namespace Skerrow::Nav
