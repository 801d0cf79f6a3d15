/*
 * Turns a flat stretch of sea into a polygon mesh with Recast and answers path and nearest-point
 * queries on it through Detour. Build rasterises the sea plane, cuts out land and blockers, and
 * packs the rest into one Detour tile; Serialize and Deserialize carry that same tile as bytes,
 * and both ways of making a mesh end in InitMesh. Path queries write into scratch buffers held by
 * the mesh, so const calls still share state. NavMeshSurface owns a mesh and hands Navigation a
 * raw pointer to it, which has to be withdrawn before the mesh is replaced.
 */
#include "platform/nav/NavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/Log.h"

namespace Skerrow::Nav {
namespace {

// Longest polygon corridor a path search can return; a route that needs more is cut short and
// reported as Partial.
constexpr int kMaxPathPolys = 4096;
// Corner limit for one path, with the same effect: a longer path ends early and is marked Partial.
constexpr int kMaxCorners = 512;
constexpr unsigned char kSeaArea = 0; // the area id game code sees

/// Recast reports problems through its context; route them to our log.
class LogContext : public rcContext {
public:
    LogContext() : rcContext(true) {}

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // Only errors are passed on; Recast's progress and warning messages are dropped. The
        // length comes from len, so msg is not scanned for a terminator.
        if (category == RC_LOG_ERROR) Log::Warning("NavMesh: " + std::string(msg, static_cast<size_t>(len)));
    }
};

// Recast objects must go back through Recast's own free functions. Holding them in these pointers
// lets every early return in Build release whatever has been made so far.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, Deleter<rcHeightfield, rcFreeHeightField>>;
using CompactPtr =
    std::unique_ptr<rcCompactHeightfield, Deleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourPtr = std::unique_ptr<rcContourSet, Deleter<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, Deleter<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, Deleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Callers may pass a null error when they don't want the reason.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

} // namespace

// ---- HeightGrid ---------------------------------------------------------------------------------

bool HeightGrid::Valid() const {
    // Sample reads a neighbour in both directions, hence at least two samples each way. A NaN
    // spacing already fails the > 0 test; isfinite turns away infinity.
    return width >= 2 && depth >= 2 && spacing > 0 && std::isfinite(spacing) &&
           heights.size() == static_cast<size_t>(width) * static_cast<size_t>(depth);
}

// Bilinear height at a world x, z; points outside the grid take the height of the nearest edge.
// The grid must be Valid, since nothing is checked here.
float HeightGrid::Sample(float x, float z) const {
    const float fx = std::clamp((x - origin.x) / spacing, 0.0f, static_cast<float>(width - 1));
    const float fz = std::clamp((z - origin.z) / spacing, 0.0f, static_cast<float>(depth - 1));
    // Stopping at width - 2 keeps i + 1 inside the row. With width 5 and x on the far edge, fx is
    // 4, i becomes 3 and tx 1, which yields exactly the last sample.
    const int i = std::min(static_cast<int>(fx), width - 2);
    const int j = std::min(static_cast<int>(fz), depth - 2);
    const float tx = fx - static_cast<float>(i), tz = fz - static_cast<float>(j);
    // Heights are stored row by row: x runs within a row, z picks the row.
    const float* row0 = &heights[static_cast<size_t>(j) * width];
    const float* row1 = row0 + width;
    const float a = row0[i] + (row0[i + 1] - row0[i]) * tx;
    const float b = row1[i] + (row1[i + 1] - row1[i]) * tx;
    return a + (b - a) * tz;
}

// ---- NavMesh ------------------------------------------------------------------------------------

struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    // Scratch for queries (main thread only).
    mutable std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(kMaxPathPolys);
    // Three floats, x, y and z, for each corner.
    mutable std::vector<float> straight = std::vector<float>(kMaxCorners * 3);
    // Half-sizes of the box searched around a path's end points. InitMesh replaces these defaults
    // with values from the build settings.
    float extents[3] = {12, 8, 12};
    // The query works on the mesh, so it goes first. Freeing the mesh also frees the tile data it
    // was given.
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
// Defined after Impl, because destroying impl_ needs the complete type.
NavMesh::~NavMesh() = default;

namespace {
// Serialize's layout: magic, version, settings, stats, then the tile data. Bump the version when
// any of it (or how Build makes the tile) changes.
constexpr uint32_t kSerialMagic = 0x564e4b53; // "SKNV"
constexpr uint32_t kSerialVersion = 1;

// Copies v's bytes as they lie in memory, so byte order and struct layout are part of the format.
// T must be trivially copyable, and a new field in BuildSettings or BuildStats calls for a new
// kSerialVersion.
template <class T>
void PutRaw(std::vector<uint8_t>& out, const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}
// Takes a T off the front of the span and moves the span past it. When too few bytes remain, both
// arguments stay unchanged. The memcpy allows a source that is not aligned for T.
template <class T>
bool GetRaw(std::span<const uint8_t>& in, T& v) {
    if (in.size() < sizeof v) return false;
    std::memcpy(&v, in.data(), sizeof v);
    in = in.subspan(sizeof v);
    return true;
}

/// A mesh and its query over one tile of Detour data (owned by the mesh from here on).
bool InitMesh(dtNavMesh*& mesh, dtNavMeshQuery*& query, float extents[3], unsigned char* data, int dataSize,
              const BuildSettings& s) {
    mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        if (!mesh) dtFree(data);
        return false;
    }
    query = dtAllocNavMeshQuery();
    // 2048 is the limit on search nodes. A search that runs out stops at the best polygon reached,
    // which CalculatePath reports as Partial. On failure the caller's Impl still holds the mesh
    // and query and frees them.
    if (!query || dtStatusFailed(query->init(mesh, 2048))) return false;
    // The sideways reach is at least one cell, so a search radius of 0 still finds the polygon
    // beside a point.
    extents[0] = extents[2] = std::max(s.searchRadius, s.cellSize);
    extents[1] = 8.0f;
    return true;
}
} // namespace

// Returns null and fills error when a step fails. The sea area is two-dimensional: its y is world
// z, while height comes from seaLevel alone.
std::unique_ptr<NavMesh> NavMesh::Build(const SeaArea& sea, const BuildSettings& s, std::string* error) {
    const auto t0 = std::chrono::steady_clock::now();
    auto fail = [&](const std::string& why) -> std::unique_ptr<NavMesh> {
        Fail(error, why);
        return nullptr;
    };
    auto finite = [](float v) { return std::isfinite(v); };
    if (!(finite(sea.min.x) && finite(sea.min.y) && finite(sea.max.x) && finite(sea.max.y) &&
          finite(sea.seaLevel)))
        return fail("sea area has a non-finite bound");
    if (!(sea.max.x > sea.min.x && sea.max.y > sea.min.y)) return fail("sea area is empty");
    // Written as a negated "all in range" test, so a NaN in one of these settings is rejected too.
    if (!(s.cellSize > 0.05f && s.cellHeight > 0.01f && s.agentRadius >= 0 && s.agentHeight > 0))
        return fail("navigation build settings out of range");
    if (sea.land && !sea.land->Valid()) return fail("land height grid is malformed");
    // Worked out in double before any grid is allocated. A 2000 by 2000 area at cell size 0.5
    // gives 16 million cells and just passes; at 0.4 it gives 25 million and is refused.
    const double cells = static_cast<double>((sea.max.x - sea.min.x) / s.cellSize) *
                         static_cast<double>((sea.max.y - sea.min.y) / s.cellSize);
    if (cells > 16.0e6) return fail("sea area too large for one navigation tile at this cell size");

    LogContext ctx;
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = 45.0f;
    // Recast wants these in cells. Height and radius round up and climb rounds down, so rounding
    // never gives the agent less room than asked: radius 1.2 with cell size 0.5 is 2.4, hence 3
    // cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(0.5f / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    // A length below one cell truncates to 0, which Recast takes as no limit on edge length.
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = std::max(0, s.minRegionCells);
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6.0f * s.cellSize;
    cfg.detailSampleMaxError = s.cellHeight;
    cfg.bmin[0] = sea.min.x;
    // One unit of room below and above keeps the sea plane inside the heightfield's bounds.
    cfg.bmin[1] = sea.seaLevel - 1.0f;
    cfg.bmin[2] = sea.min.y;
    cfg.bmax[0] = sea.max.x;
    cfg.bmax[1] = sea.seaLevel + 1.0f;
    cfg.bmax[2] = sea.max.y;
    // Here cfg.height is the number of cells along z, not a vertical size; it ends up in the stats
    // as gridDepth.
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // 1. The sea plane, as two walkable triangles.
    HeightfieldPtr hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("out of memory for the navigation heightfield");
    const float y = sea.seaLevel;
    const float verts[] = {sea.min.x, y, sea.min.y, sea.max.x, y, sea.min.y,
                           sea.max.x, y, sea.max.y, sea.min.x, y, sea.max.y};
    const int tris[] = {0, 2, 1, 0, 3, 2}; // Recast wants counter-clockwise seen from above (y up)
    // The plane is flat, so both triangles are marked walkable directly with no slope test.
    unsigned char areas[2] = {RC_WALKABLE_AREA, RC_WALKABLE_AREA};
    rcRasterizeTriangles(&ctx, verts, 4, tris, areas, 2, *hf, cfg.walkableClimb);

    CompactPtr chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return fail("could not build the compact navigation heightfield");
    // The compact heightfield no longer needs the source, so its memory is released before the
    // later steps allocate theirs.
    hf.reset();

    // 2. Cut out the land before eroding, so erosion then keeps the agent radius from the shore.
    if (sea.land) {
        // Ground must lie at least minDepth below the surface. With sea level 0 and minDepth 3 the
        // limit is -3: a bottom at -2 is cut out, one at exactly -3 stays open.
        const float landAbove = sea.seaLevel - sea.minDepth;
        for (int z = 0; z < chf->height; ++z)
            for (int x = 0; x < chf->width; ++x) {
                const rcCompactCell& c = chf->cells[x + z * chf->width];
                // The grid is sampled at the cell's centre: with bmin 0 and cell size 2, cell 3 is
                // tested at 7.
                const float wx = cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs;
                const float wz = cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs;
                if (sea.land->Sample(wx, wz) <= landAbove) continue;
                for (unsigned i = c.index, n = c.index + c.count; i < n; ++i)
                    chf->areas[i] = RC_NULL_AREA;
            }
    }
    // Blockers are also cut before erosion, so paths keep the agent radius from them as they do
    // from the shore. Outlines with fewer than three points enclose nothing and are skipped.
    for (const auto& poly : sea.blockers) {
        if (poly.size() < 3) continue;
        std::vector<float> pv;
        pv.reserve(poly.size() * 3);
        for (const Vec2& p : poly) {
            pv.push_back(p.x);
            pv.push_back(y);
            pv.push_back(p.y);
        }
        // The tall vertical band makes the test depend on the outline alone, as every span lies
        // near sea level.
        rcMarkConvexPolyArea(&ctx, pv.data(), static_cast<int>(poly.size()), y - 1000.0f, y + 1000.0f,
                             RC_NULL_AREA, *chf);
    }
    // The outer edge of the sea area counts as a border too, so the mesh also stops short of it by
    // the radius. A radius of 0 removes nothing.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("navigation erosion failed");

    // 3. Regions, contours, polygons.
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("could not build navigation regions");
    // Contours are traced around the regions just built, then split into convex polygons of at
    // most six vertices below.
    ContourPtr cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("could not build navigation contours");
    PolyMeshPtr pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return fail("could not build the navigation polygon mesh");
    DetailPtr dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("could not build the navigation detail mesh");
    // Happens when land, blockers and erosion together leave nothing; callers get an error rather
    // than an empty mesh.
    if (pmesh->npolys == 0) return fail("no open water left in the sea area");
    // Detour indexes a tile's vertices with 16 bits.
    if (pmesh->nverts >= 0xffff) return fail("navigation mesh has too many vertices for one tile");

    // Recast leaves flags at 0, which Detour's filters reject: flag each polygon with its area bit.
    for (int i = 0; i < pmesh->npolys; ++i) {
        // The change to area 0 has to wait until now, because during the Recast steps 0 is
        // RC_NULL_AREA, meaning not walkable.
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = kSeaArea;
        // Area 0 gets flag 1, so bit 0 of a path's areaMask admits the sea. The & 15 keeps the
        // shift within the 16-bit flags.
        pmesh->flags[i] = static_cast<unsigned short>(1u << (pmesh->areas[i] & 15));
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes these three in world units, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = 0.5f;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The bounding-volume tree spares nearest-polygon searches from testing every polygon in the
    // tile.
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    // On success data is a block from Detour's allocator, which InitMesh passes on to the mesh.
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("could not create navigation mesh data");

    std::unique_ptr<NavMesh> nav(new NavMesh());
    if (!InitMesh(nav->impl_->mesh, nav->impl_->query, nav->impl_->extents, data, dataSize, s))
        return fail("could not initialise the navigation mesh");

    // Kept so that Serialize can store them; Deserialize needs them to set the search box again.
    nav->settings_ = s;
    nav->stats_.polygons = pmesh->npolys;
    nav->stats_.vertices = pmesh->nverts;
    nav->stats_.gridWidth = cfg.width;
    nav->stats_.gridDepth = cfg.height;
    nav->stats_.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return nav;
}

// Gives an empty vector when there is no tile to write. Looking at tile 0 is enough because
// InitMesh makes single-tile meshes.
std::vector<uint8_t> NavMesh::Serialize() const {
    std::vector<uint8_t> out;
    const dtNavMesh* mesh = impl_->mesh;
    const dtMeshTile* tile = mesh && mesh->getMaxTiles() > 0 ? mesh->getTile(0) : nullptr;
    if (!tile || !tile->data) return out;
    PutRaw(out, kSerialMagic);
    PutRaw(out, kSerialVersion);
    PutRaw(out, settings_);
    BuildStats stats = stats_;
    stats.milliseconds = 0; // the same mesh gives the same bytes
    PutRaw(out, stats);
    PutRaw(out, static_cast<int32_t>(tile->dataSize));
    out.insert(out.end(), tile->data, tile->data + tile->dataSize);
    return out;
}

std::unique_ptr<NavMesh> NavMesh::Deserialize(std::span<const uint8_t> in, std::string* error) {
    uint32_t magic = 0, version = 0;
    int32_t size = 0;
    BuildSettings settings;
    BuildStats stats;
    // The || chain reads the fields in the order Serialize wrote them and stops at the first
    // mismatch. The bytes left must equal size exactly, so both truncated input and trailing data
    // are refused.
    if (!GetRaw(in, magic) || magic != kSerialMagic || !GetRaw(in, version) || version != kSerialVersion ||
        !GetRaw(in, settings) || !GetRaw(in, stats) || !GetRaw(in, size) || size <= 0 ||
        static_cast<size_t>(size) != in.size()) {
        Fail(error, "not a navigation mesh of this version");
        return nullptr;
    }
    // The mesh will free this block itself, so it must come from Detour's allocator; the copy also
    // frees the result from the lifetime of the caller's bytes.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(size), DT_ALLOC_PERM));
    if (!data) {
        Fail(error, "out of memory");
        return nullptr;
    }
    std::memcpy(data, in.data(), in.size());
    std::unique_ptr<NavMesh> nav(new NavMesh());
    if (!InitMesh(nav->impl_->mesh, nav->impl_->query, nav->impl_->extents, data, size, settings)) {
        Fail(error, "the navigation mesh data is not Detour's");
        return nullptr;
    }
    nav->settings_ = settings;
    nav->stats_ = stats;
    nav->stats_.milliseconds = 0; // read, not built
    return nav;
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls a straight
// path through it. True can still mean a Partial path, so callers who need to arrive must check
// the status.
bool NavMesh::CalculatePath(const Vec3& from, const Vec3& to, int areaMask, NavPath& path) const {
    // Reset first, so every false return leaves an Invalid path without old corners.
    path.status = PathStatus::Invalid;
    path.corners.clear();
    const Impl& m = *impl_;
    if (!m.query) return false;
    if (!(std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(from.z) && std::isfinite(to.x) &&
          std::isfinite(to.y) && std::isfinite(to.z)))
        return false;
    dtQueryFilter filter;
    // A polygon passes if it shares at least one flag with the mask. A mask whose low 16 bits are
    // 0 matches nothing, and the call returns false.
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    filter.setExcludeFlags(0);

    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    dtPolyRef startRef = 0, endRef = 0;
    float startPt[3], endPt[3];
    // An off-mesh point gives SUCCESS with ref 0: the ref is what tells.
    m.query->findNearestPoly(a, m.extents, &filter, &startRef, startPt);
    m.query->findNearestPoly(b, m.extents, &filter, &endRef, endPt);
    if (!startRef || !endRef) return false;

    int npolys = 0;
    const dtStatus st =
        m.query->findPath(startRef, endRef, startPt, endPt, &filter, m.polys.data(), &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    // The route falls short if Detour says so, if the polygon buffer filled up, or if the last
    // polygon is not the one asked for.
    const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || dtStatusDetail(st, DT_BUFFER_TOO_SMALL) ||
                         m.polys[npolys - 1] != endRef;
    // Moves the end to the point of the last reached polygon nearest the goal, so the path ends
    // there and not at an unreachable spot.
    if (partial) m.query->closestPointOnPoly(m.polys[npolys - 1], endPt, endPt, nullptr);

    int ncorners = 0;
    const dtStatus sst = m.query->findStraightPath(startPt, endPt, m.polys.data(), npolys, m.straight.data(),
                                                   nullptr, nullptr, &ncorners, kMaxCorners);
    if (dtStatusFailed(sst) || ncorners == 0) return false;
    path.corners.reserve(static_cast<size_t>(ncorners));
    for (int i = 0; i < ncorners; ++i)
        path.corners.push_back({m.straight[i * 3], m.straight[i * 3 + 1], m.straight[i * 3 + 2]});
    // A path with too many corners is cut off as well, so it counts as Partial even when the
    // polygon chain was complete.
    path.status =
        partial || dtStatusDetail(sst, DT_BUFFER_TOO_SMALL) ? PathStatus::Partial : PathStatus::Complete;
    return true;
}

// Finds the nearest mesh point whatever its area, and leaves hit untouched on failure. The negated
// test also refuses a NaN distance.
bool NavMesh::SamplePosition(const Vec3& p, float maxDistance, Vec3& hit) const {
    const Impl& m = *impl_;
    if (!m.query || !(maxDistance > 0)) return false;
    dtQueryFilter filter;
    // maxDistance is the half-width of a box, not a radius: with 10, a point 9 away in both x and
    // z, about 12.7 in all, can be found.
    const float c[3] = {p.x, p.y, p.z}, ext[3] = {maxDistance, 8.0f, maxDistance};
    dtPolyRef ref = 0;
    float pt[3];
    m.query->findNearestPoly(c, ext, &filter, &ref, pt);
    if (!ref) return false;
    hit = {pt[0], pt[1], pt[2]};
    return true;
}

// Returns a flat list in which each three points form one triangle, taken from the detail mesh.
std::vector<Vec3> NavMesh::Triangles() const {
    std::vector<Vec3> out;
    const dtNavMesh* mesh = impl_->mesh;
    if (!mesh) return out;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        // Tile slots without a header hold no data.
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& p = tile->polys[i];
            // Off-mesh connections are polygons too, but have no detail triangles.
            if (p.getType() != DT_POLYTYPE_GROUND) continue;
            const dtPolyDetail& pd = tile->detailMeshes[i];
            for (int j = 0; j < pd.triCount; ++j) {
                // Four bytes per triangle: three vertex indices and one of edge flags, which is
                // not used here.
                const unsigned char* tri = &tile->detailTris[(pd.triBase + j) * 4];
                for (int k = 0; k < 3; ++k) {
                    // Indices below vertCount name the polygon's own corners, higher ones its
                    // extra detail vertices. In a polygon of 5 corners, index 6 is extra vertex 1.
                    const float* v = tri[k] < p.vertCount
                                         ? &tile->verts[p.verts[tri[k]] * 3]
                                         : &tile->detailVerts[(pd.vertBase + tri[k] - p.vertCount) * 3];
                    out.push_back({v[0], v[1], v[2]});
                }
            }
        }
    }
    return out;
}

// ---- NavMeshSurface -----------------------------------------------------------------------------

NavMeshSurface::NavMeshSurface(SeaArea s, BuildSettings b, HeightGrid land)
    : sea(std::move(s)), settings(b), buildOnEnable_(true) {
    // Drops the caller's pointer, whose grid this surface does not own. A malformed grid is left
    // out, and the sea is then built without land.
    sea.land = nullptr;
    if (land.Valid()) SetLand(std::move(land));
}

// With a finished mesh, OnEnable only has to activate it.
NavMeshSurface::NavMeshSurface(std::shared_ptr<const NavMesh> built) : mesh_(std::move(built)) {}

// Points sea.land at the surface's own copy, so the grid lives as long as the surface. An existing
// mesh does not change until the next Build.
void NavMeshSurface::SetLand(HeightGrid land) {
    land_ = std::move(land);
    sea.land = &land_;
}

bool NavMeshSurface::Build() {
    Navigation* nav = gameObject().runtime().FindSystem<Navigation>();
    // Must come before mesh_ is replaced: Navigation was given a raw pointer, and the assignment
    // below may destroy the old mesh.
    if (nav) nav->ClearActive(mesh_.get());
    std::string error;
    std::shared_ptr<const NavMesh> built = NavMesh::Build(sea, settings, &error);
    // A failed build leaves the surface with no mesh; the previous one is not kept.
    mesh_ = std::move(built);
    if (!mesh_) {
        Log::Error("NavMesh: build failed: " + error);
        return false;
    }
    char line[160];
    std::snprintf(line, sizeof line, "NavMesh: %d polygons over a %dx%d grid built in %.1f ms",
                  mesh_->stats().polygons, mesh_->stats().gridWidth, mesh_->stats().gridDepth,
                  mesh_->stats().milliseconds);
    Log::Info(line);
    // A disabled surface may build, but its mesh becomes active only when OnEnable runs.
    if (isActiveAndEnabled()) gameObject().runtime().System<Navigation>().SetActive(mesh_.get());
    return true;
}

void NavMeshSurface::OnEnable() {
    // Later enables reuse the mesh. After a failed build mesh_ is still null, so the next enable
    // tries again.
    if (!mesh_ && buildOnEnable_)
        Build(); // makes it active
    else if (mesh_)
        gameObject().runtime().System<Navigation>().SetActive(mesh_.get());
}

void NavMeshSurface::OnDisable() {
    // The mesh itself is kept for the next enable; only its use by Navigation ends.
    if (Navigation* nav = gameObject().runtime().FindSystem<Navigation>()) nav->ClearActive(mesh_.get());
}

// ---- Navigation ---------------------------------------------------------------------------------

bool Navigation::CalculatePath(const Vec3& from, const Vec3& to, int areaMask, NavPath& path) {
    // Looked up on each call, so a rebuilt or newly activated mesh is used at once. Without a
    // runtime or an active mesh the path is cleared and the result is false.
    Runtime* rt = Runtime::Current();
    const Navigation* nav = rt ? rt->FindSystem<Navigation>() : nullptr;
    if (!nav || !nav->active()) {
        path.Clear();
        return false;
    }
    return nav->active()->CalculatePath(from, to, areaMask, path);
}

} // namespace Skerrow::Nav
