#include "scenery/IslandTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

float IslandTerrain::ShoreRadius(float angle) const {
    float w = 0;
    for (int k = 0; k < kCoastHarmonics; ++k)
        w += coastAmp_[k] * std::sin(static_cast<float>(k + 2) * angle + coastPhase_[k]);
    return settings_.radius * (1.0f + w);
}

float IslandTerrain::Evaluate(float x, float z) const {
    const IslandTerrainSettings& s = settings_;
    const float dx = x - s.centre.x, dz = z - s.centre.y;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float shore = ShoreRadius(std::atan2(dz, dx));
    if (d < shore) {
        // Land: a gentle beach, then hills rising to the peak, with noise that fades at the shore
        // so the coastline stays where ShoreRadius says.
        const float u = d / shore;     // 0 at the centre, 1 at the shore
        const float inland = 1.0f - u; // 0 at the shore
        const float beach = SmoothStep01(inland / 0.12f);
        const float profile = std::pow(1.0f - u * u, 1.2f) * (0.35f + 0.65f * beach);
        const float hills = Fbm(s.seed + 11u, x / 70.0f, z / 70.0f, 4);
        const float swell = Fbm(s.seed + 17u, x / 160.0f, z / 160.0f, 2);
        const float h =
            s.peakHeight * profile * (0.85f + 0.3f * swell) + s.peakHeight * 0.5f * hills * beach * inland;
        return std::max(h, 0.15f * inland);
    }
    // Sea: a shelf that reaches shelfDepth over the first fifth of the drop-off, then a slope
    // down to the open sea bed, with soft ripples.
    const float off = (d - shore) / s.dropOff; // 0 at the shore, 1 where the deep bed begins
    const float shelf = s.shelfDepth * SmoothStep01(off * 5.0f);
    const float slope = (s.seaBedDepth - s.shelfDepth) * SmoothStep01((off - 0.2f) / 0.8f);
    const float ripples = 0.6f * Fbm(s.seed + 23u, x / 25.0f, z / 25.0f, 2) * SmoothStep01(off * 3.0f);
    return -(shelf + slope) + ripples - 0.05f;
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
    const ColorRGBA seabed{0.55f, 0.5f, 0.38f}, sand{0.93f, 0.85f, 0.62f}, grass{0.32f, 0.55f, 0.22f},
        forest{0.2f, 0.4f, 0.16f}, rock{0.5f, 0.47f, 0.43f};
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            const int si = cols[static_cast<size_t>(i)], sj = rows[static_cast<size_t>(j)];
            const float x = origin_.x + static_cast<float>(si) * spacing();
            const float z = origin_.z + static_cast<float>(sj) * spacing();
            const float h = heights_[static_cast<size_t>(sj) * width_ + si];
            const Vec3 n = NormalAt(x, z);
            ColorRGBA c;
            if (h < -0.5f)
                c = ColorRGBA::Lerp(sand, seabed, Math::Clamp01(-h / 8.0f));
            else if (h < 2.0f)
                c = sand;
            else
                c = ColorRGBA::Lerp(grass, forest, Math::Clamp01((h - 2.0f) / 20.0f));
            if (h > 1.0f && n.y < 0.8f) c = ColorRGBA::Lerp(c, rock, Math::Clamp01((0.8f - n.y) * 5.0f));
            m.positions.push_back({x, h, z});
            m.normals.push_back(n);
            m.colors.push_back(c);
        }
    for (int j = 0; j + 1 < nz; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const uint32_t a = static_cast<uint32_t>(j * nx + i), b = a + 1,
                           c = a + static_cast<uint32_t>(nx), d = c + 1;
            // Clockwise seen from above in our left-handed axes, like the rest of the game's meshes.
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

} // namespace Skerrow
