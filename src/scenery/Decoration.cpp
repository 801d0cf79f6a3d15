/*
 * Small components that vary, turn, copy or light scenery, and the random generator they share.
 * The generator's state is global to the file, so the order in which objects draw from it decides
 * what each one gets, and the same seed with the same order gives the same level. The components
 * do their work in Start or OnEnable, from the children, renderers or levels present at that
 * moment, so these must be in place first.
 */
#include "scenery/Decoration.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Assets.h"

namespace Skerrow {

namespace {
uint32_t gState[4] = {0x12345678u, 0x9abcdef1u, 0x0fedcba9u, 0x87654321u};
} // namespace

void SceneryRandom::InitState(uint32_t seed) {
    uint32_t z = seed * 2654435761u + 0x6a09e667u;
    for (uint32_t& s : gState) {
        z ^= z << 13, z ^= z >> 17, z ^= z << 5;
        // Setting the low bit keeps the state from being all zero, from which the generator would
        // give zeros for ever.
        s = z | 1u;
    }
}

float SceneryRandom::Value() {
    uint32_t t = gState[0] ^ (gState[0] << 11);
    gState[0] = gState[1], gState[1] = gState[2], gState[2] = gState[3];
    gState[3] = gState[3] ^ (gState[3] >> 19) ^ t ^ (t >> 8);
    // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and never
    // rounds up to 1.
    return static_cast<float>(gState[3] >> 8) * (1.0f / 16777216.0f);
}

void VegetationSystem::Start() {
    _props = MaterialPropertyBlock();
    SetProperties(transform());
}

void VegetationSystem::SetProperties(Transform& t) {
    for (Transform* c : t.children()) {
        if (auto* r = c->gameObject().GetComponent<Renderer>()) {
            _props.SetVector(Position, Vec4(c->position(), 0));
            r->SetPropertyBlock(_props);
        }
        if (c->childCount() > 0) SetProperties(*c);
    }
}

void RandomHue::OnEnable() {
    RandomizeHue();
}

void RandomHue::RandomizeHue() {
    const float h = SceneryRandom::Value();
    for (MeshRenderer* r : renderers) {
        if (!r || !r->sharedMaterial()) continue;
        // The hue goes into a copy, because other objects may share the material. One value serves
        // the whole list, so the detail levels of a plant match.
        auto m = std::make_shared<Material>(*r->sharedMaterial());
        m->SetFloat(Hue, h);
        r->SetSharedMaterial(std::move(m));
    }
}

void LodLightmaps::OnEnable() {
    CopyLightmapSettings();
}

// May be called again: when the object is enabled before the light map is placed, a second call
// passes the final values on.
void LodLightmaps::CopyLightmapSettings() {
    _lodGrp = gameObject().GetComponent<LODGroup>();
    if (!_lodGrp) return;
    const auto& lods = _lodGrp->GetLODs();
    // A level the group lacks yields an empty list.
    auto level = [&](size_t i) { return i < lods.size() ? lods[i].renderers : std::vector<Renderer*>{}; };
    _main = level(0), _lod1 = level(1), _lod2 = level(2), _lod3 = level(3);
    for (size_t i = 0; i < _main.size(); ++i) {
        if (!_main[i]) continue;
        auto give = [&](std::vector<Renderer*>& to) {
            if (i < to.size() && to[i]) {
                to[i]->lightmapIndex = _main[i]->lightmapIndex;
                to[i]->lightmapScaleOffset = _main[i]->lightmapScaleOffset;
                return true;
            }
            return false;
        };
        // A lower level short of renderers is the level's fault: say so rather than read past it.
        if (lods.size() > 1 && !give(_lod1)) {
            Log::Warning("LodLightmaps '" + gameObject().name() +
                         "': level 1 has fewer renderers than level 0");
            continue;
        }
        if (lods.size() > 2 && give(_lod2) && lods.size() > 3) give(_lod3);
    }
}

} // namespace Skerrow

using namespace Skerrow;

void GenericRotation::Update() {
    // Scaling by the frame time makes the speed independent of the frame rate.
    transform().SetLocalEulerAngles(transform().localEulerAngles() +
                                    rotationVector * gameObject().runtime().deltaTime());
}

void GridSpawner::Start() {
    if (spawnedObject.empty() || columns <= 0 || rows <= 0) return;
    Assets& assets = gameObject().runtime().System<Assets>();
    const Vec3 origin = transform().position();
    const Quat rot = transform().rotation();
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            // Column 2, row 1 with steps 3 and 8 stands at +6 in x and -8 in z from this object.
            GameObject* go = assets.Instantiate(
                spawnedObject, &transform(),
                origin + Vec3(static_cast<float>(c) * xStep, 0, -static_cast<float>(r) * yStep), rot);
            if (!go) return; // unknown template: logged once by the asset service
        }
}
