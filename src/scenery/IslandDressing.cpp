#include "scenery/IslandDressing.h"

#include <array>
#include <cmath>

#include "platform/core/Layers.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Shader.h"

namespace Skerrow::IslandDressing {
namespace {

// Part colours of the marker shader: red the material's "_Color", green white, blue dark.
constexpr ColorRGBA kRed{1, 0, 0, 1};
constexpr ColorRGBA kWhite{0, 1, 0, 1};
constexpr ColorRGBA kDark{0, 0, 1, 1};

float Hash(int i, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ salt * 2246822519u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0x1000000);
}

std::shared_ptr<Mesh> TowerMesh() {
    Primitives::MeshParts parts;
    // Tower: tapering, in red and white bands, on a dark plinth; the gallery, the lantern house
    // and its dome on top.
    const std::array<Vec2, 9> tower{{{3.2f, -1.5f},
                                     {3.0f, 4.0f},
                                     {2.8f, 8.0f},
                                     {2.6f, 12.0f},
                                     {2.4f, 16.0f},
                                     {2.2f, 20.0f},
                                     {2.0f, 24.0f},
                                     {2.0f, 24.5f},
                                     {0.0f, 24.5f}}};
    const std::array<ColorRGBA, 8> bands{kWhite, kRed, kWhite, kRed, kWhite, kRed, kWhite, kWhite};
    Primitives::AppendLathe(parts, {0, 0, 0}, tower, bands, 16);
    const std::array<Vec2, 4> plinth{{{4.6f, -2.0f}, {4.6f, 0.6f}, {3.1f, 0.6f}, {3.1f, 0.7f}}};
    Primitives::AppendLathe(parts, {0, 0, 0}, plinth, std::array<ColorRGBA, 1>{kDark}, 16);
    const std::array<Vec2, 5> gallery{
        {{2.0f, 24.3f}, {3.0f, 24.5f}, {3.0f, 24.9f}, {2.9f, 25.9f}, {2.85f, 26.0f}}};
    Primitives::AppendLathe(parts, {0, 0, 0}, gallery, std::array<ColorRGBA, 4>{kDark, kDark, kDark, kDark},
                            16);
    const std::array<Vec2, 5> roof{
        {{1.75f, 28.6f}, {2.1f, 28.8f}, {1.6f, 29.8f}, {0.4f, 30.6f}, {0.0f, 31.2f}}};
    Primitives::AppendLathe(parts, {0, 0, 0}, roof, std::array<ColorRGBA, 1>{kRed}, 16);
    return parts.Build("Lighthouse");
}

std::shared_ptr<Mesh> LampMesh() {
    // The lantern room's glass, lit from inside: drawn by the bright unlit share of the shader.
    Primitives::MeshParts parts;
    const std::array<Vec2, 3> glass{{{1.7f, 0.0f}, {1.7f, 2.6f}, {0.0f, 2.6f}}};
    Primitives::AppendLathe(parts, {0, 0, 0}, glass, std::array<ColorRGBA, 1>{kWhite}, 12);
    return parts.Build("LighthouseLamp");
}

std::shared_ptr<Mesh> RockMesh(int seed) {
    // A lumpy, flattened sphere: every vertex pushed in or out by a few smooth bumps.
    auto m = Primitives::Sphere(1.0f, 10, 7);
    std::vector<Vec3> v = m->vertices();
    const float a = Hash(seed, 1u) * 6.0f, b = Hash(seed, 2u) * 6.0f;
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

Objects Build(Runtime& rt, Scene& scene, const IslandTerrain& terrain) {
    Objects out;
    const Vec2 c = terrain.settings().centre;
    auto marker = [](const ColorRGBA& colour, float emission) {
        auto m = std::make_shared<Material>(Shader::Find("Skerrow/Marker"), "Lighthouse");
        m->SetColor("_Color", colour);
        m->SetFloat("_Emission", emission);
        return m;
    };

    // The lighthouse: on the southern shoulder, towards the start, a little under half way up.
    const float angle = -Math::PI * 0.5f + 0.35f; // measured from +x, so this is south, a little east
    const Vec2 dir{std::cos(angle), std::sin(angle)};
    const float r = terrain.ShoreRadius(angle) * 0.42f;
    const Vec3 foot{c.x + dir.x * r, terrain.HeightAt(c.x + dir.x * r, c.y + dir.y * r), c.y + dir.y * r};
    GameObject& tower = rt.CreateObject("Lighthouse", &scene);
    tower.transform().SetPosition(foot);
    auto& tr = tower.AddComponent<MeshRenderer>();
    tr.mesh = TowerMesh();
    tr.SetSharedMaterial(marker({0.82f, 0.1f, 0.08f, 1}, 0.3f));
    GameObject& lamp = rt.CreateObject("LighthouseLamp", &scene);
    lamp.transform().SetParent(&tower.transform(), false);
    lamp.transform().SetLocalPosition({0, 26.0f, 0});
    auto& lr = lamp.AddComponent<MeshRenderer>();
    lr.mesh = LampMesh();
    lr.shadowCastingMode = ShadowCastingMode::Off;
    lr.SetSharedMaterial(marker({1.0f, 0.95f, 0.75f, 1}, 0.9f));
    out.lighthouse = &tower;
    out.lamp = &lamp;

    // Rocks: round the island where the shelf is between knee deep and just awash.
    GameObject& rocks = rt.CreateObject("Rocks", &scene);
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
        const float rr = shore + (Hash(i, 12u) * 2.0f - 0.6f) * 9.0f;
        const float x = c.x + std::cos(a) * rr, z = c.y + std::sin(a) * rr;
        const float h = terrain.HeightAt(x, z);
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
        ++out.rockCount;
    }
    out.rocks = &rocks;
    return out;
}

} // namespace Skerrow::IslandDressing
