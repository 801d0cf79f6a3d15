#include "scenery/IslandTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace Skerrow {
namespace {

uint32_t Hash(uint32_t seed, int32_t x, int32_t z) {
    uint32_t h = seed ^ 0x9e3779b9u;
    h ^= static_cast<uint32_t>(x) * 0x85ebca6bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(z) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float Unit(uint32_t h) { // [-1, 1]
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0x7fffff) - 1.0f;
}

float ValueNoise(uint32_t seed, float x, float z) {
    const float fx = std::floor(x), fz = std::floor(z);
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    float tx = x - fx, tz = z - fz;
    tx = tx * tx * (3 - 2 * tx);
    tz = tz * tz * (3 - 2 * tz);
    const float a = Unit(Hash(seed, ix, iz)), b = Unit(Hash(seed, ix + 1, iz));
    const float c = Unit(Hash(seed, ix, iz + 1)), d = Unit(Hash(seed, ix + 1, iz + 1));
    return Math::LerpUnclamped(Math::LerpUnclamped(a, b, tx), Math::LerpUnclamped(c, d, tx), tz);
}

float Fbm(uint32_t seed, float x, float z, int octaves) {
    float sum = 0, amp = 0.5f, freq = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(seed + static_cast<uint32_t>(o) * 7919u, x * freq, z * freq);
        freq *= 2.03f;
        amp *= 0.5f;
    }
    return sum;
}

float SmoothStep01(float t) {
    t = Math::Clamp01(t);
    return t * t * (3 - 2 * t);
}

// 1 within `core` radians of the bearing, easing to 0 at `reach`; the angle wraps.
float Sector(float angle, float bearing, float core, float reach) {
    const float off = std::fabs(std::remainder(angle - bearing, 2 * Math::PI));
    return 1.0f - SmoothStep01((off - core) / std::max(reach - core, 1e-3f));
}

// The larger of a and b, rounded over a band of k so the join leaves no crease.
float SmoothMax(float a, float b, float k) {
    const float h = Math::Clamp01(0.5f + 0.5f * (a - b) / k);
    return Math::LerpUnclamped(b, a, h) + k * h * (1 - h);
}

} // namespace

IslandTerrain IslandTerrain::Layout(const IslandTerrainSettings& in) {
    const IslandTerrainSettings defaults;
    IslandTerrainSettings s = in;
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    if (!positive(s.extent)) s.extent = defaults.extent;
    if (!positive(s.spacing)) s.spacing = defaults.spacing;
    if (s.extent / s.spacing > 4096.0f) {
        s.extent = defaults.extent;
        s.spacing = defaults.spacing;
    }
    if (!positive(s.radius)) s.radius = defaults.radius;
    if (!positive(s.dropOff)) s.dropOff = defaults.dropOff;
    if (!std::isfinite(s.coastVariation)) s.coastVariation = defaults.coastVariation;
    s.coastVariation = Math::Clamp(s.coastVariation, 0.0f, 0.4f);
    if (!std::isfinite(s.peakHeight)) s.peakHeight = defaults.peakHeight;
    if (!std::isfinite(s.shelfDepth)) s.shelfDepth = defaults.shelfDepth;
    if (!std::isfinite(s.seaBedDepth)) s.seaBedDepth = defaults.seaBedDepth;
    if (!std::isfinite(s.centre.x) || !std::isfinite(s.centre.y)) s.centre = defaults.centre;
    for (auto [field, fallback] :
         {std::pair{&s.cliffBearing, defaults.cliffBearing}, std::pair{&s.bayBearing, defaults.bayBearing}})
        if (!std::isfinite(*field)) *field = fallback;
    // Spans stay below half a turn, the bay shallower than half the island, heights finite.
    auto clamped = [](float v, float lo, float hi, float fallback) {
        return std::isfinite(v) ? Math::Clamp(v, lo, hi) : fallback;
    };
    s.cliffSpan = clamped(s.cliffSpan, 0.0f, 1.5f, defaults.cliffSpan);
    s.bayRadius = clamped(s.bayRadius, 1.0f, s.radius, defaults.bayRadius);
    s.bayDepth = clamped(s.bayDepth, 0.0f, std::min(s.radius * 0.5f, s.bayRadius * 1.5f), defaults.bayDepth);
    s.cliffHeight = clamped(s.cliffHeight, 0.0f, 200.0f, defaults.cliffHeight);
    s.duneHeight = clamped(s.duneHeight, 0.0f, 20.0f, defaults.duneHeight);

    IslandTerrain t;
    t.settings_ = s;
    // The coastline: a few low harmonics of the angle, so it closes on itself.
    float ampSum = 0;
    for (int k = 0; k < kCoastHarmonics; ++k) {
        t.coastPhase_[k] = (Unit(Hash(s.seed, 101, k)) + 1.0f) * Math::PI;
        t.coastAmp_[k] = (0.6f + 0.4f * Unit(Hash(s.seed, 202, k))) / static_cast<float>(k + 2);
        ampSum += t.coastAmp_[k];
    }
    for (float& a : t.coastAmp_)
        a *= s.coastVariation / ampSum;

    // The bay: a circle whose rim cuts bayDepth metres into the coast at its bearing.
    const Vec2 toBay{std::cos(s.bayBearing), std::sin(s.bayBearing)};
    t.bayCentre_ = s.centre + toBay * (t.BaseShoreRadius(s.bayBearing) + s.bayRadius - s.bayDepth);

    t.width_ = t.depth_ = static_cast<int>(std::floor(s.extent / s.spacing)) + 1;
    const float half = static_cast<float>(t.width_ - 1) * s.spacing * 0.5f;
    t.origin_ = {s.centre.x - half, 0, s.centre.y - half};
    return t;
}

void IslandTerrain::FinishFromHeights() {
    minHeight_ = INFINITY;
    maxHeight_ = -INFINITY;
    for (float h : heights_) {
        minHeight_ = std::min(minHeight_, h);
        maxHeight_ = std::max(maxHeight_, h);
    }
    maxShore_ = 0;
    for (int a = 0; a < 360; ++a)
        maxShore_ = std::max(maxShore_, ShoreRadius(static_cast<float>(a) * Math::Deg2Rad));
}

IslandTerrain IslandTerrain::Generate(const IslandTerrainSettings& in) {
    IslandTerrain t = Layout(in);
    const float spacing = t.settings_.spacing;
    t.heights_.resize(static_cast<size_t>(t.width_) * static_cast<size_t>(t.depth_));
    for (int j = 0; j < t.depth_; ++j)
        for (int i = 0; i < t.width_; ++i)
            t.heights_[static_cast<size_t>(j) * t.width_ + i] = t.Evaluate(
                t.origin_.x + static_cast<float>(i) * spacing, t.origin_.z + static_cast<float>(j) * spacing);
    t.FinishFromHeights();
    return t;
}

std::optional<IslandTerrain> IslandTerrain::FromHeights(const IslandTerrainSettings& in,
                                                        std::vector<float> heights) {
    IslandTerrain t = Layout(in);
    if (heights.size() != static_cast<size_t>(t.width_) * static_cast<size_t>(t.depth_)) return std::nullopt;
    // A few hundred samples on a skewed lattice over the grid, each to the bit.
    const float spacing = t.settings_.spacing;
    for (int k = 0; k < 257; ++k) {
        const int i = (k * 97) % t.width_, j = (k * 61 + 13) % t.depth_;
        const float h = t.Evaluate(t.origin_.x + static_cast<float>(i) * spacing,
                                   t.origin_.z + static_cast<float>(j) * spacing);
        const float kept = heights[static_cast<size_t>(j) * t.width_ + i];
        // Bit for bit on purpose: only the very same heights may be reused.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        if (std::memcmp(&h, &kept, sizeof h) != 0) return std::nullopt;
    }
    t.heights_ = std::move(heights);
    t.FinishFromHeights();
    return t;
}

float IslandTerrain::BaseShoreRadius(float angle) const {
    float w = 0;
    for (int k = 0; k < kCoastHarmonics; ++k)
        w += coastAmp_[k] * std::sin(static_cast<float>(k + 2) * angle + coastPhase_[k]);
    // The cliffs' coast is broken into small points and coves.
    w += CliffShare(angle) * 0.028f * std::sin(13.0f * angle + coastPhase_[0]);
    return settings_.radius * (1.0f + w);
}

float IslandTerrain::CliffShare(float angle) const {
    const IslandTerrainSettings& s = settings_;
    return Sector(angle, s.cliffBearing, s.cliffSpan * 0.5f, s.cliffSpan);
}

float IslandTerrain::BeachWidth(float angle) const {
    // 8 to 28 metres of sand and dunes between the sea and the hills, none under the cliffs.
    const float wander = ValueNoise(settings_.seed + 41u, 2.5f * std::cos(angle), 2.5f * std::sin(angle));
    return (18.0f + 10.0f * wander) * (1.0f - CliffShare(angle));
}

namespace {
constexpr float kCliffFace = 9;  // metres from the cliff foot to its top
constexpr float kBayCorner = 14; // metres over which the bay's shore rounds into the coast
} // namespace

IslandTerrain::Coast IslandTerrain::CoastAt(float x, float z) const {
    const IslandTerrainSettings& s = settings_;
    Coast c;
    const float dx = x - s.centre.x, dz = z - s.centre.y;
    c.d = std::sqrt(dx * dx + dz * dz);
    c.angle = std::atan2(dz, dx);
    c.base = BaseShoreRadius(c.angle);
    c.cliff = CliffShare(c.angle);
    // Inland of the outer coast and outside the bay's circle, whichever is nearer, with the
    // corners where the two meet rounded off.
    const float fromCoast = c.base - c.d;
    const float fromBay = Vec2::Distance({x, z}, bayCentre_) - s.bayRadius;
    const float h = Math::Clamp01(0.5f + 0.5f * (fromBay - fromCoast) / kBayCorner);
    c.inland = Math::LerpUnclamped(fromBay, fromCoast, h) - kBayCorner * h * (1 - h);
    return c;
}

float IslandTerrain::ShoreRadius(float angle) const {
    // Where the ray from the centre first meets the water: the outer coast, or nearer where the
    // bay cuts into it (inland falls along the ray until it leaves the land).
    const Vec2 c = settings_.centre, dir{std::cos(angle), std::sin(angle)};
    const float base = BaseShoreRadius(angle);
    auto inland = [&](float r) { return CoastAt(c.x + dir.x * r, c.y + dir.y * r).inland; };
    const float nearest = Math::Clamp(Vec2::Dot(dir, bayCentre_ - c), 0.0f, base);
    if (Vec2::Distance(c + dir * nearest, bayCentre_) > settings_.bayRadius + 2 * kBayCorner) return base;
    float lo = 0, hi = base;
    for (int k = 0; k < 40 && hi - lo > 1e-3f; ++k) {
        const float mid = 0.5f * (lo + hi);
        (inland(mid) > 0 ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

float IslandTerrain::Evaluate(float x, float z) const {
    const IslandTerrainSettings& s = settings_;
    const Coast coast = CoastAt(x, z);
    const float cliff = coast.cliff;
    if (coast.inland > 0) {
        const float inland = coast.inland; // metres from the water's edge
        // The hills rise behind the beach (right from the edge under the cliffs), with noise that
        // fades towards their foot so the coastline stays where ShoreRadius says.
        const float beachWidth = BeachWidth(coast.angle);
        const float core = std::max(coast.base - beachWidth, coast.base * 0.5f);
        const float u = Math::Clamp01((coast.base - inland) / core);
        const float rim = 1.0f - u; // 0 at the hills' foot
        const float rise = SmoothStep01(rim / 0.15f);
        const float profile = std::pow(1.0f - u * u, 1.2f) * (0.35f + 0.65f * rise);
        const float noise = Fbm(s.seed + 11u, x / 70.0f, z / 70.0f, 4);
        const float swell = Fbm(s.seed + 17u, x / 160.0f, z / 160.0f, 2);
        const float hills =
            s.peakHeight * profile * (0.85f + 0.3f * swell) + s.peakHeight * 0.5f * noise * rise * rim;
        // The beach: sand rising gently from the water, then dune ridges that run along the shore
        // (their crest lines wander and break up), fading out into the hills' foot.
        const float beach = 1.1f * SmoothStep01(inland / std::max(beachWidth, 1.0f));
        const float belt = SmoothStep01((inland - 5.0f) / 6.0f) *
                           (1.0f - SmoothStep01((inland - beachWidth - 4.0f) / 10.0f));
        const float crest = 0.5f + 0.5f * std::cos(inland * (2 * Math::PI / 10.0f) +
                                                   3.0f * ValueNoise(s.seed + 29u, x / 45.0f, z / 45.0f));
        const float broken = Math::Clamp01(0.65f + 0.8f * ValueNoise(s.seed + 31u, x / 28.0f, z / 28.0f));
        const float dunes = s.duneHeight * (1.0f - cliff) * belt * crest * crest * broken;
        // The cliffs: a steep face of kCliffFace metres from the foot to a top that wanders in
        // height, meeting the hills behind on a rounded edge.
        const float top = s.cliffHeight * (1.0f + 0.25f * ValueNoise(s.seed + 37u, x / 40.0f, z / 40.0f) +
                                           0.08f * ValueNoise(s.seed + 43u, x / 9.0f, z / 9.0f));
        const float face = top * std::pow(SmoothStep01(inland / kCliffFace), 0.75f);
        const float shoreLand = Math::LerpUnclamped(beach + dunes, face, cliff);
        const float h = SmoothMax(shoreLand, hills, 2.0f * cliff + 0.5f);
        return std::max(h, 0.15f * SmoothStep01(inland / 2.0f) + 0.02f);
    }
    // Sea: a shelf that reaches shelfDepth over the first fifth of the drop-off, then a slope
    // down to the open sea bed, with soft ripples. The bay keeps the shelf's depth out to the
    // outer coast; under the cliffs the bed drops steeply, strewn with lumps.
    const float off = -coast.inland / s.dropOff;           // 0 at the water's edge
    const float open = (coast.d - coast.base) / s.dropOff; // 0 across the bay's mouth
    const float shelfDepth =
        Math::LerpUnclamped(s.shelfDepth * SmoothStep01(off * 5.0f), 7.0f * SmoothStep01(off * 11.0f), cliff);
    const float slope = (s.seaBedDepth - shelfDepth) * SmoothStep01((open - 0.2f * (1 - cliff)) / 0.8f);
    const float ripples =
        (0.6f + 1.4f * cliff) * Fbm(s.seed + 23u, x / 25.0f, z / 25.0f, 2) * SmoothStep01(off * 3.0f);
    return -(shelfDepth + slope) + ripples - 0.05f;
}

TerrainSurface IslandTerrain::SurfaceAt(float x, float z) const {
    const Coast coast = CoastAt(x, z);
    const float inland = coast.inland, cliff = coast.cliff;
    TerrainSurface out;
    // Sand on the beaches and dunes and on the shelf; the cliffs' rock from the sea bed at their
    // foot to the edge of the top.
    out.sand = (1.0f - SmoothStep01((inland - BeachWidth(coast.angle) - 2.0f) / 10.0f)) * (1.0f - cliff);
    out.cliff = cliff * (1.0f - SmoothStep01((inland - kCliffFace - 3.0f) / 4.0f)) *
                (1.0f - SmoothStep01((-inland - 30.0f) / 20.0f));
    return out;
}

float IslandTerrain::HeightAt(float x, float z) const {
    if (heights_.empty()) return 0;
    const float sp = settings_.spacing;
    const float fx = std::clamp((x - origin_.x) / sp, 0.0f, static_cast<float>(width_ - 1));
    const float fz = std::clamp((z - origin_.z) / sp, 0.0f, static_cast<float>(depth_ - 1));
    const int i = std::min(static_cast<int>(fx), width_ - 2);
    const int j = std::min(static_cast<int>(fz), depth_ - 2);
    const float tx = fx - static_cast<float>(i), tz = fz - static_cast<float>(j);
    const float* r0 = &heights_[static_cast<size_t>(j) * width_];
    const float* r1 = r0 + width_;
    return Math::LerpUnclamped(Math::LerpUnclamped(r0[i], r0[i + 1], tx),
                               Math::LerpUnclamped(r1[i], r1[i + 1], tx), tz);
}

Vec3 IslandTerrain::NormalAt(float x, float z) const {
    const float e = settings_.spacing;
    const float hx = HeightAt(x + e, z) - HeightAt(x - e, z);
    const float hz = HeightAt(x, z + e) - HeightAt(x, z - e);
    return Vec3(-hx, 2 * e, -hz).Normalized();
}

TerrainMesh IslandTerrain::BuildMesh(int step) const {
    return BuildMesh(step, 0, 0, width_ - 1, depth_ - 1);
}

void IslandTerrain::AppendSample(TerrainMesh& m, int si, int sj) const {
    const float x = origin_.x + static_cast<float>(si) * spacing();
    const float z = origin_.z + static_cast<float>(sj) * spacing();
    const TerrainSurface ground = SurfaceAt(x, z);
    m.positions.push_back({x, heights_[static_cast<size_t>(sj) * width_ + si], z});
    m.normals.push_back(NormalAt(x, z));
    m.colors.push_back({ground.sand, ground.cliff, 0, 0});
}

TerrainMesh IslandTerrain::BuildMesh(int step, int i0, int j0, int i1, int j1) const {
    TerrainMesh m;
    if (heights_.empty()) return m;
    step = std::clamp(step, 1, std::max(1, width_ / 2));
    i0 = std::clamp(i0, 0, width_ - 1);
    i1 = std::clamp(i1, i0, width_ - 1);
    j0 = std::clamp(j0, 0, depth_ - 1);
    j1 = std::clamp(j1, j0, depth_ - 1);
    // Sample columns and rows: every step-th from the window's start, and always its last one.
    auto samples = [step](int a, int b) {
        std::vector<int> v;
        for (int k = a; k < b; k += step)
            v.push_back(k);
        v.push_back(b);
        return v;
    };
    const std::vector<int> cols = samples(i0, i1), rows = samples(j0, j1);
    const int nx = static_cast<int>(cols.size()), nz = static_cast<int>(rows.size());
    m.positions.reserve(static_cast<size_t>(nx) * nz);
    m.normals.reserve(m.positions.capacity());
    m.colors.reserve(m.positions.capacity());
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i)
            AppendSample(m, cols[static_cast<size_t>(i)], rows[static_cast<size_t>(j)]);
    for (int j = 0; j + 1 < nz; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const uint32_t a = static_cast<uint32_t>(j * nx + i), b = a + 1,
                           c = a + static_cast<uint32_t>(nx), d = c + 1;
            // Clockwise seen from above in our left-handed axes, like the rest of the game's meshes.
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

TerrainMesh IslandTerrain::BuildMesh(int step, int edgeStep, int i0, int j0, int i1, int j1,
                                     int fineSides) const {
    step = std::clamp(step, 1, std::max(1, width_ / 2));
    edgeStep = std::clamp(edgeStep, 1, step);
    if (heights_.empty() || edgeStep == step || step % edgeStep != 0)
        return BuildMesh(edgeStep, i0, j0, i1, j1);
    TerrainMesh m;
    i0 = std::clamp(i0, 0, width_ - 1);
    i1 = std::clamp(i1, i0, width_ - 1);
    j0 = std::clamp(j0, 0, depth_ - 1);
    j1 = std::clamp(j1, j0, depth_ - 1);
    // The same samples as BuildMesh: every n-th from the window's start, and always its last one.
    auto samples = [](int a, int b, int n) {
        std::vector<int> v;
        for (int k = a; k < b; k += n)
            v.push_back(k);
        v.push_back(b);
        return v;
    };
    const std::vector<int> cols = samples(i0, i1, step), rows = samples(j0, j1, step);
    const int nx = static_cast<int>(cols.size()), nz = static_cast<int>(rows.size());
    std::unordered_map<int, uint32_t> made; // sample index -> vertex
    auto vertex = [&](int si, int sj) {
        const int key = sj * width_ + si;
        auto [it, fresh] = made.try_emplace(key, static_cast<uint32_t>(m.positions.size()));
        if (fresh) AppendSample(m, si, sj);
        return it->second;
    };
    std::vector<uint32_t> ring;
    for (int cj = 0; cj + 1 < nz; ++cj)
        for (int ci = 0; ci + 1 < nx; ++ci) {
            const int ia = cols[static_cast<size_t>(ci)], ib = cols[static_cast<size_t>(ci) + 1];
            const int ja = rows[static_cast<size_t>(cj)], jb = rows[static_cast<size_t>(cj) + 1];
            const bool west = ci == 0 && (fineSides & kWest), east = ci + 2 == nx && (fineSides & kEast),
                       south = cj == 0 && (fineSides & kSouth), north = cj + 2 == nz && (fineSides & kNorth);
            if (!(west || east || south || north)) {
                const uint32_t a = vertex(ia, ja), b = vertex(ib, ja), c = vertex(ia, jb), d = vertex(ib, jb);
                m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
                continue;
            }
            // A cell on the border: a fan from its middle over its outline, which has the fine
            // samples along the window's border. The outline runs a, c, d, b as the quads' winding.
            ring.clear();
            auto side = [&](bool fine, int fixed, int from, int to, bool alongI) {
                std::vector<int> at = fine ? samples(std::min(from, to), std::max(from, to), edgeStep)
                                           : std::vector<int>{std::min(from, to), std::max(from, to)};
                if (from > to) std::reverse(at.begin(), at.end());
                at.pop_back(); // the next side starts there
                for (int k : at)
                    ring.push_back(alongI ? vertex(k, fixed) : vertex(fixed, k));
            };
            side(west, ia, ja, jb, false);
            side(north, jb, ia, ib, true);
            side(east, ib, jb, ja, false);
            side(south, ja, ib, ia, true);
            const uint32_t mid = vertex((ia + ib) / 2, (ja + jb) / 2);
            for (size_t k = 0; k < ring.size(); ++k)
                m.indices.insert(m.indices.end(), {mid, ring[k], ring[(k + 1) % ring.size()]});
        }
    return m;
}

template <class At>
void IslandTerrain::ForEachMeshDifference(const TerrainMesh& mesh, int stride, At&& at) const {
    stride = std::max(1, stride);
    const float sp = spacing();
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = mesh.positions[mesh.indices[t + static_cast<size_t>(k)]] - origin_;
            p[k].x /= sp;
            p[k].z /= sp;
        }
        const float det = (p[1].z - p[2].z) * (p[0].x - p[2].x) + (p[2].x - p[1].x) * (p[0].z - p[2].z);
        if (std::fabs(det) < 1e-9f) continue;
        const int ilo = std::max(0, static_cast<int>(std::ceil(std::min({p[0].x, p[1].x, p[2].x}) - 1e-4f)));
        const int ihi =
            std::min(width_ - 1, static_cast<int>(std::floor(std::max({p[0].x, p[1].x, p[2].x}) + 1e-4f)));
        const int jlo = std::max(0, static_cast<int>(std::ceil(std::min({p[0].z, p[1].z, p[2].z}) - 1e-4f)));
        const int jhi =
            std::min(depth_ - 1, static_cast<int>(std::floor(std::max({p[0].z, p[1].z, p[2].z}) + 1e-4f)));
        for (int j = (jlo + stride - 1) / stride * stride; j <= jhi; j += stride)
            for (int i = (ilo + stride - 1) / stride * stride; i <= ihi; i += stride) {
                const float x = static_cast<float>(i), z = static_cast<float>(j);
                const float a = ((p[1].z - p[2].z) * (x - p[2].x) + (p[2].x - p[1].x) * (z - p[2].z)) / det;
                const float b = ((p[2].z - p[0].z) * (x - p[2].x) + (p[0].x - p[2].x) * (z - p[2].z)) / det;
                const float c = 1 - a - b;
                if (a < -1e-4f || b < -1e-4f || c < -1e-4f) continue;
                const float y = a * p[0].y + b * p[1].y + c * p[2].y;
                at(i, j, std::fabs(y - heights_[static_cast<size_t>(j) * width_ + i]));
            }
    }
}

float IslandTerrain::MeshError(const TerrainMesh& mesh, int stride) const {
    float worst = 0;
    ForEachMeshDifference(mesh, stride, [&worst](int, int, float d) { worst = std::max(worst, d); });
    return worst;
}

std::vector<float> IslandTerrain::MeshErrors(const TerrainMesh& mesh, int stride, int i0, int j0, int i1,
                                             int j1, int parts) const {
    parts = std::max(1, parts);
    std::vector<float> worst(static_cast<size_t>(parts) * parts, 0.0f);
    const float w = static_cast<float>(std::max(1, i1 - i0)) / parts,
                h = static_cast<float>(std::max(1, j1 - j0)) / parts;
    ForEachMeshDifference(mesh, stride, [&](int i, int j, float d) {
        // A sample on a border between parts counts for both: the difference between two meshes
        // is linear between samples, so each part's largest is at a sample on or inside it.
        const float u = static_cast<float>(i - i0) / w, v = static_cast<float>(j - j0) / h;
        for (int pj = std::max(0, static_cast<int>(std::ceil(v)) - 1);
             pj <= std::min(parts - 1, static_cast<int>(v)); ++pj)
            for (int pi = std::max(0, static_cast<int>(std::ceil(u)) - 1);
                 pi <= std::min(parts - 1, static_cast<int>(u)); ++pi) {
                float& e = worst[static_cast<size_t>(pj) * parts + pi];
                e = std::max(e, d);
            }
    });
    return worst;
}

} // namespace Skerrow
