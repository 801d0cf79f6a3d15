/*
 * Bakes how much open sky each spot of the island sees into a square greyscale texture, and reads
 * it back. Bake fills a plain byte array in parallel from the terrain's heights, then copies it
 * into the texture and returns that with the mapping from world x and z to texture coordinates.
 * Both lookup functions rely on that mapping.
 */
#include "scenery/IslandLightmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/jobs/Jobs.h"
#include "platform/render/Texture.h"
#include "scenery/IslandTerrain.h"

namespace Skerrow::IslandLightmap {

namespace {
constexpr int kDirections = 16;
constexpr int kSteps = 14;
constexpr float kFirstStep = 1.5f; // metres; each further step 1.3 times longer, out to ~45 m
} // namespace

Baked Bake(const IslandTerrain& terrain, std::span<const Occluder> occluders, int size) {
    size = std::clamp(size, 16, 2048);
    const Vec2 c = terrain.settings().centre;
    // The square reaches 30 m past the farthest shore: with a 170 m shore radius it is 400 m wide,
    // and a 256 map has texels of about 1.56 m.
    const float half = terrain.maxShoreRadius() + 30;
    const float x0 = c.x - half, z0 = c.y - half, texel = 2 * half / static_cast<float>(size);

    Vec2 dirs[kDirections];
    for (int d = 0; d < kDirections; ++d) {
        const float a = 6.2831853f * (static_cast<float>(d) + 0.5f) / kDirections;
        dirs[d] = {std::cos(a), std::sin(a)};
    }
    float dist[kSteps];
    for (int k = 0; k < kSteps; ++k)
        dist[k] = kFirstStep * std::pow(1.3f, static_cast<float>(k));

    std::vector<uint8_t> texels(static_cast<size_t>(size) * static_cast<size_t>(size));
    const int n = size;
    // Each index writes only its own texel, so batches need no lock. Complete has to come before
    // the texels are read below.
    Jobs::ScheduleParallelFor(n * n, n, [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            const int column = t % n, row = t / n;
            const float x = x0 + (static_cast<float>(column) + 0.5f) * texel;
            const float z = z0 + (static_cast<float>(row) + 0.5f) * texel;
            // Above the sea: a little over the ground, so flat ground sees the whole sky.
            const float h0 = std::max(terrain.HeightAt(x, z), 0.0f) + 0.3f;
            float open = 0;
            for (const Vec2& d : dirs) {
                // Starting at 0 makes ground that falls away count as a level horizon, not as
                // extra sky. A 45 degree hill gives slope 1 and leaves 1 - 0.707 = 0.293 of this
                // direction.
                float slope = 0;
                for (const float s : dist)
                    slope = std::max(slope, (terrain.HeightAt(x + d.x * s, z + d.y * s) - h0) / s);
                open += 1.0f - slope / std::sqrt(1.0f + slope * slope); // 1 - sine of the horizon
            }
            // Squared: the island's hills are gentle, and their soft shading should still read.
            float v = open / kDirections;
            v *= v;
            for (const Occluder& o : occluders) {
                const float dx = x - o.xz.x, dz = z - o.xz.y, r2 = o.radius * o.radius;
                const float d2 = dx * dx + dz * dz;
                // Skipping here also keeps a zero radius out of the division below. With strength
                // 0.4 the factor is 0.6 at the centre and 0.8 at half the radius; overlapping
                // discs multiply.
                if (d2 >= r2) continue;
                const float f = 1.0f - std::sqrt(d2 / r2);
                v *= 1.0f - o.strength * f * f * (3 - 2 * f);
            }
            texels[static_cast<size_t>(t)] =
                static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        }
    }).Complete();

    auto map = std::make_shared<Texture2D>(size, size, TextureFormat::R8, true);
    map->name = "IslandLightmap";
    map->SetWrapMode(TextureWrapMode::Clamp);
    map->SetFilterMode(FilterMode::Bilinear);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float v =
                texels[static_cast<size_t>(j) * static_cast<size_t>(n) + static_cast<size_t>(i)] / 255.0f;
            map->SetPixel(i, j, {v, v, v, 1});
        }
    map->Apply();
    const float s = 1.0f / (2 * half);
    return {map, {s, s, -x0 * s, -z0 * s}};
}

// The zero scale cancels the mesh's own coordinates, so every vertex reads the same spot.
Vec4 PointScaleOffset(const Baked& baked, const Vec3& world) {
    const Vec4& st = baked.worldToUV;
    return {0, 0, world.x * st.x + st.z, world.z * st.y + st.w};
}

float VisibilityAt(const Baked& baked, const Vec3& world) {
    if (!baked.map) return 1;
    const Vec4& st = baked.worldToUV;
    const float u = world.x * st.x + st.z, v = world.z * st.y + st.w;
    if (u < 0 || v < 0 || u > 1 || v > 1) return 1;
    // A coordinate of exactly 1 would give index n, one past the last texel, hence the cap.
    const int n = baked.map->width();
    return baked.map
        ->GetPixel(std::min(static_cast<int>(u * static_cast<float>(n)), n - 1),
                   std::min(static_cast<int>(v * static_cast<float>(n)), n - 1))
        .r;
}

} // namespace Skerrow::IslandLightmap
