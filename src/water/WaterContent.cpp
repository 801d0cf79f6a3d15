#include "water/WaterContent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Log.h"

namespace WaterSystem::WaterContent {

using namespace Skerrow;

namespace {

// A hash of a lattice point wrapped to `period`, in 0..1.
float Hash(int x, int y, int period, uint32_t seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

// Tileable value noise: u, v in 0..1 tile, `cells` lattice cells across.
float Noise(float u, float v, int cells, uint32_t seed) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = Hash(xi, yi, cells, seed), b = Hash(xi + 1, yi, cells, seed);
    const float c = Hash(xi, yi + 1, cells, seed), d = Hash(xi + 1, yi + 1, cells, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float Fbm(float u, float v, int cells, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += Noise(u, v, cells << o, seed + static_cast<uint32_t>(o)) * amp;
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Tileable cells: distances to the nearest and second nearest jittered cell point.
void Cells(float u, float v, int cells, uint32_t seed, float& f1, float& f2) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    f1 = f2 = 1e9f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = xi + dx, cy = yi + dy;
            const float px = static_cast<float>(cx) + 0.15f + 0.7f * Hash(cx, cy, cells, seed);
            const float py = static_cast<float>(cy) + 0.15f + 0.7f * Hash(cx, cy, cells, seed + 7u);
            const float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < f1) {
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
}

// Grid lines about `cell` apart across [-outer, outer], with lines at -inner and inner so that a
// ring's hole is exactly the square the inner ring covers (a hole cut along cells that straddle
// the inner edge would leave a gap or a wide double-drawn band).
std::vector<float> RingLines(float inner, float outer, float cell) {
    std::vector<float> lines{-outer};
    auto span = [&](float a, float b) {
        const int n = std::max(1, static_cast<int>(std::round((b - a) / cell)));
        for (int i = 1; i <= n; ++i)
            lines.push_back(a + (b - a) * static_cast<float>(i) / static_cast<float>(n));
    };
    span(-outer, -inner);
    span(-inner, inner);
    span(inner, outer);
    return lines;
}

// Grid lines `fine` apart out to `near`, then widening steadily to about `coarse` at `outer`: the
// far part of the inner tile shows on few pixels, and one grid without seams has no cracks.
std::vector<float> WideningLines(float near, float fine, float outer, float coarse) {
    std::vector<float> half{0.0f};
    float x = 0;
    while (x < outer - 1e-3f) {
        const float t = Math::Clamp01((x - near) / (outer - near));
        x += fine + (coarse - fine) * t;
        half.push_back(x);
    }
    // Stretch so that the last line lands on the edge.
    const float k = outer / half.back();
    std::vector<float> lines;
    for (size_t i = half.size(); i-- > 1;)
        lines.push_back(-half[i] * k);
    for (float h : half)
        lines.push_back(h * k);
    return lines;
}

template <class F>
std::shared_ptr<Texture2D> Make(int size, const char* name, F pixel) {
    // Made when first drawn or read: a headless race never pays for the noise.
    auto t = Texture2D::Deferred(size, size, TextureFormat::RGBA32, true, [size, pixel](Texture2D& tex) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
                const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
                tex.SetPixel(x, y, pixel(u, v));
            }
    });
    t->SetWrapMode(TextureWrapMode::Repeat);
    t->SetFilterMode(FilterMode::Bilinear); // nearest mip level: half the texture work of trilinear
    t->name = name;
    return t;
}

float Smooth(float e0, float e1, float x) {
    const float t = Math::Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// A flat ring of quads between half-sizes `inner` and `outer` (a square with a square hole), cut
// into square tiles of `tileCells` cells: each tile is culled on its own, so the cameras shade only
// the sea vertices in view (the wave vertex shader runs on the CPU under a software rasteriser).
// `lines` are the grid lines along each axis, from -outer to outer.
void RingTiles(float inner, const std::vector<float>& lines, int tileCells, const std::string& name,
               std::vector<std::shared_ptr<Mesh>>& out) {
    const int cells = static_cast<int>(lines.size()) - 1;
    tileCells = std::max(1, tileCells);
    for (int tz = 0; tz < cells; tz += tileCells)
        for (int tx = 0; tx < cells; tx += tileCells) {
            const int x1 = std::min(tx + tileCells, cells), z1 = std::min(tz + tileCells, cells);
            const uint32_t row = static_cast<uint32_t>(x1 - tx + 1);
            std::vector<uint32_t> idx;
            for (int z = tz; z < z1; ++z)
                for (int x = tx; x < x1; ++x) {
                    const float cx =
                        0.5f * (lines[static_cast<size_t>(x)] + lines[static_cast<size_t>(x) + 1]);
                    const float cz =
                        0.5f * (lines[static_cast<size_t>(z)] + lines[static_cast<size_t>(z) + 1]);
                    if (inner > 0 && std::fabs(cx) < inner && std::fabs(cz) < inner) continue;
                    const uint32_t a = static_cast<uint32_t>(z - tz) * row + static_cast<uint32_t>(x - tx);
                    idx.insert(idx.end(), {a, a + row, a + 1, a + row, a + row + 1, a + 1});
                }
            if (idx.empty()) continue; // wholly inside the hole
            std::vector<Vec3> v;
            std::vector<Vec3> n;
            for (int z = tz; z <= z1; ++z)
                for (int x = tx; x <= x1; ++x) {
                    v.push_back({lines[static_cast<size_t>(x)], 0, lines[static_cast<size_t>(z)]});
                    n.push_back(Vec3::Up());
                }
            auto m = std::make_shared<Mesh>(name + " " + std::to_string(tx / tileCells) + "," +
                                            std::to_string(tz / tileCells));
            m->SetVertices(std::move(v));
            m->SetNormals(std::move(n));
            m->SetTriangles(std::move(idx));
            m->RecalculateBounds();
            // Waves lift and shift the surface by a few metres.
            Bounds b = m->bounds();
            b.Expand(8.0f);
            m->SetBounds(b);
            out.push_back(std::move(m));
        }
}

} // namespace

std::shared_ptr<Texture2D> FoamMap(int size) {
    return Make(size, "FoamMap", [](float u, float v) {
        // Froth is a lace of bright bubble walls round darker holes, in two bubble sizes; cell
        // interiors bright with dark cracks read as paving, not foam.
        float f1, f2;
        Cells(u, v, 24, 11u, f1, f2);
        const float smallWalls = 1.0f - Smooth(0.0f, 0.22f, f2 - f1);
        Cells(u, v, 56, 31u, f1, f2);
        const float tinyWalls = 1.0f - Smooth(0.0f, 0.3f, f2 - f1);
        const float fine = Math::Clamp01((0.35f + 0.65f * std::max(smallWalls, tinyWalls * 0.8f)) *
                                         (0.55f + 0.45f * Noise(u, v, 32, 3u)));
        Cells(u, v, 10, 23u, f1, f2);
        const float medium = (0.5f + 0.5f * (1.0f - Smooth(0.0f, 0.3f, f2 - f1))) * Fbm(u, v, 8, 3, 5u);
        const float coarse = Smooth(0.35f, 0.75f, Fbm(u, v, 4, 4, 9u));
        return ColorRGBA(fine, medium, coarse, (fine + medium + coarse) / 3.0f);
    });
}

std::shared_ptr<Texture2D> SurfaceMap(int size) {
    auto height = [](float u, float v) {
        return Fbm(u, v, 8, 4, 41u) * 0.7f + Fbm(u + 0.37f, v + 0.11f, 16, 3, 77u) * 0.3f;
    };
    const float e = 1.0f / static_cast<float>(size);
    return Make(size, "SurfaceMap", [height, e](float u, float v) {
        const float dx = (height(u + e, v) - height(u - e, v)) / (2 * e);
        const float dy = (height(u, v + e) - height(u, v - e)) / (2 * e);
        const float k = 0.035f; // ripple steepness
        const Vec3 n = Vec3(-dx * k, -dy * k, 1).Normalized();
        return ColorRGBA(n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, n.z * 0.5f + 0.5f, 1);
    });
}

std::shared_ptr<Texture2D> CausticMap(int size) {
    // Light through a wavy surface gathers where the surface focuses it: the brightness on the bed
    // is the inverse of how much a patch of surface spreads (the determinant of the refraction's
    // mapping, one plus the surface's curvature). That gives the curving, knotted filaments of
    // real caustics over a dim floor, rather than the straight-sided cells of cracked mud. Waves
    // with whole numbers of crests across the tile keep it seamless.
    struct SurfaceWave {
        float kx, ky, amp, phase;
    };
    std::vector<SurfaceWave> waves;
    for (uint32_t i = 0; waves.size() < 14; ++i) {
        const int kx = static_cast<int>(Hash(static_cast<int>(i), 0, 1 << 20, 601u) * 19.0f) - 9;
        const int ky = static_cast<int>(Hash(static_cast<int>(i), 1, 1 << 20, 601u) * 19.0f) - 9;
        const float k2 = static_cast<float>(kx * kx + ky * ky);
        if (k2 < 16 || k2 > 81) continue; // four to nine crests across the tile
        waves.push_back({static_cast<float>(kx), static_cast<float>(ky),
                         0.6f + 0.4f * Hash(static_cast<int>(i), 2, 1 << 20, 601u),
                         6.2831853f * Hash(static_cast<int>(i), 3, 1 << 20, 601u)});
    }
    return Make(size, "CausticMap", [waves](float u, float v) {
        constexpr float kTwoPi = 6.2831853f;
        // The surface's curvature, each wave's scaled to its own length (short waves bend the light
        // no more than long ones).
        float hxx = 0, hyy = 0, hxy = 0;
        for (const SurfaceWave& w : waves) {
            const float s = w.amp * std::sin(kTwoPi * (w.kx * u + w.ky * v) + w.phase);
            const float k2 = w.kx * w.kx + w.ky * w.ky;
            hxx -= s * w.kx * w.kx / k2;
            hyy -= s * w.ky * w.ky / k2;
            hxy -= s * w.kx * w.ky / k2;
        }
        constexpr float kFocus = 0.45f; // the bed's depth in focal lengths of the typical wave
        const float det = (1 + kFocus * hxx) * (1 + kFocus * hyy) - kFocus * kFocus * hxy * hxy;
        const float gathered = 1.0f / std::sqrt(det * det + 0.0025f);
        // Bright lines where the light gathers most, a dim glow where it gathers a little.
        const float c = Math::Clamp01(1.7f * (gathered - 1.0f) / (gathered + 8.0f));
        return ColorRGBA(c, c, c, 1);
    });
}

std::shared_ptr<Texture2D> FoamRamp() {
    auto t = std::make_shared<Texture2D>(128, 4, TextureFormat::RGBA32, false);
    for (int x = 0; x < 128; ++x) {
        const float a = static_cast<float>(x) / 127.0f;
        const ColorRGBA c(Smooth(0.15f, 0.45f, a) * (1 - Smooth(0.7f, 1.0f, a) * 0.3f),
                          Smooth(0.4f, 0.75f, a), Smooth(0.7f, 1.0f, a), 1);
        for (int y = 0; y < 4; ++y)
            t->SetPixel(x, y, c);
    }
    t->SetWrapMode(TextureWrapMode::Clamp);
    t->name = "FoamRamp";
    t->Apply();
    return t;
}

std::shared_ptr<Cubemap> SkyCubemap(const std::string& resourcePath) {
    static bool warned = false;
    if (!resourcePath.empty() && !warned) {
        Log::Warning("Water: cube map '" + resourcePath + "' is not read; reflecting the generated sky");
        warned = true;
    }
    static std::weak_ptr<Cubemap> cached;
    if (auto c = cached.lock()) return c;
    const int n = 32;
    auto cube = std::make_shared<Cubemap>(n);
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float a = (static_cast<float>(x) + 0.5f) / n * 2 - 1,
                            b = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
                // Face directions in GL order (+x, -x, +y, -y, +z, -z), t pointing down the face.
                const Vec3 dirs[6] = {{1, -b, -a}, {-1, -b, a}, {a, 1, b},
                                      {a, -1, -b}, {a, -b, 1},  {-a, -b, -1}};
                const float h = dirs[face].Normalized().y;
                const ColorRGBA horizon(0.72f, 0.86f, 0.96f), zenith(0.22f, 0.50f, 0.86f),
                    below(0.30f, 0.45f, 0.55f);
                const ColorRGBA c = h >= 0 ? ColorRGBA::Lerp(horizon, zenith, std::pow(h, 0.45f))
                                           : ColorRGBA::Lerp(horizon, below, Math::Clamp01(-h * 4));
                cube->SetPixel(face, x, y, c);
            }
    cube->name = "SkyCubemap";
    cube->Apply();
    cached = cube;
    return cube;
}

std::vector<std::shared_ptr<Mesh>> SeaMeshes(float density) {
    // Fine where the camera looks (10 m ahead of it), coarser outwards; the outer rings still
    // move with the waves, which fade out with distance in the shader.
    const float k = 1.0f / Math::Clamp(density, 0.25f, 2.0f);
    std::vector<std::shared_ptr<Mesh>> tiles;
    // The first 20 m round the look point, where the boats are, keep the fine grid at every
    // density: a coarser one cuts across crests and troughs (its straight cells lie a good part of
    // a wave's height off the surface the boats float on), and the boats look sunk in its troughs.
    RingTiles(0, WideningLines(20, std::min(1.5f * k, 1.5f), 60, 4.0f * k), 8, "Sea 0", tiles);
    // Each ring's hole ends a few metres under the ring inside it: the overlap hides the cracks
    // where fine and coarse edges meet.
    RingTiles(56, RingLines(56, 240, 8.0f * k), 10, "Sea 1", tiles);
    RingTiles(232, RingLines(232, 1600, 64.0f * k), 10, "Sea 2", tiles);
    return tiles;
}

} // namespace WaterSystem::WaterContent
