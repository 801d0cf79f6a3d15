/*
 * Scatters rocks round the island's shoreline as objects that are only rendered. Build makes four
 * shapes and one material for all rocks to share, then tries 90 spots and keeps those where the
 * ground height fits. Each choice is hashed from the try's number, so a skipped spot does not
 * shift the later ones.
 */
#include "scenery/IslandRocks.h"

#include <array>
#include <cmath>

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Shader.h"

namespace Skerrow::IslandRocks {
namespace {

// Gives a value from 0 up to but not including 1: 24 bits over 2^24, which a float holds exactly.
// Different salts give the same index separate values.
float Hash(int i, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ salt * 2246822519u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0x1000000);
}

std::shared_ptr<Mesh> RockMesh(int seed) {
    // A lumpy, flattened sphere: every vertex pushed in or out by a few smooth bumps.
    auto m = Primitives::Sphere(1.0f, 10, 7);
    std::vector<Vec3> v = m->vertices();
    const float a = Hash(seed, 1u) * 6.0f, b = Hash(seed, 2u) * 6.0f;
    // The bumps add up to at most 0.34, so the factor stays between 0.66 and 1.34 and no vertex
    // crosses the centre. The push depends on position alone, so vertices that share a spot move
    // together and open no crack.
    for (Vec3& p : v) {
        const float bump = 0.22f * std::sin(3.1f * p.x + a) * std::cos(2.7f * p.z + b) +
                           0.12f * std::sin(5.3f * p.y + 4.1f * p.x + a + b);
        p = p * (1.0f + bump);
        p.y *= 0.6f;
    }
    m->SetVertices(std::move(v));
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

} // namespace

int Build(Runtime& rt, Transform& parent, const IslandTerrain& terrain) {
    const Vec2 c = terrain.settings().centre;
    Scene& scene = parent.gameObject().scene();
    // Rocks: round the island where the shelf is between knee deep and just awash.
    GameObject& rocks = rt.CreateObject("Rocks", &scene);
    rocks.transform().SetParent(&parent, false);
    int count = 0;
    auto rockMaterial = std::make_shared<Material>(Shader::Find("Skerrow/Lit"), "Rock");
    rockMaterial->SetColor("_Color", {0.47f, 0.45f, 0.42f, 1});
    rockMaterial->SetFloat("_Glossiness", 0.15f);
    std::array<std::shared_ptr<Mesh>, 4> shapes;
    for (int k = 0; k < 4; ++k)
        shapes[static_cast<size_t>(k)] = RockMesh(k);
    constexpr int kTries = 90;
    for (int i = 0; i < kTries; ++i) {
        const float a = 2 * Math::PI * Hash(i, 11u);
        const float shore = terrain.ShoreRadius(a);
        // Runs from 5.4 m inside the shoreline to just under 12.6 m outside it.
        const float rr = shore + (Hash(i, 12u) * 2.0f - 0.6f) * 9.0f;
        const float x = c.x + std::cos(a) * rr, z = c.y + std::sin(a) * rr;
        const float h = terrain.HeightAt(x, z);
        // A rejected spot is not tried again, so 90 is the upper limit on rocks.
        if (h < -1.0f || h > 0.4f) continue;
        const float size = 0.8f + 1.8f * Hash(i, 13u);
        GameObject& rock = rt.CreateObject("Rock", &scene);
        rock.transform().SetParent(&rocks.transform(), false);
        rock.transform().SetPositionAndRotation({x, h + 0.15f * size, z},
                                                Quat::Euler(0, 360 * Hash(i, 14u), 0));
        rock.transform().SetLocalScale({size * (0.8f + 0.5f * Hash(i, 15u)), size, size});
        auto& rend = rock.AddComponent<MeshRenderer>();
        rend.mesh = shapes[static_cast<size_t>(i % 4)];
        rend.SetSharedMaterial(rockMaterial);
        ++count;
    }
    return count;
}

} // namespace Skerrow::IslandRocks
