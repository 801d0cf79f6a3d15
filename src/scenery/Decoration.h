#pragma once
// Scenery that dresses a level: plants that know where they stand, one random hue per object,
// constant spin, copies of a template on a grid, and light-map placement shared across the
// versions of a level-of-detail group.
//
// Random numbers for scenery come from SceneryRandom, the scenery's own generator: dressing a
// level never moves the race's random sequence.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/render/Material.h"

namespace Skerrow {

class LODGroup;
class MeshRenderer;
class Renderer;

/// The scenery's generator (xorshift128), apart from the game's global one.
class SceneryRandom {
public:
    static void InitState(uint32_t seed);
    /// In [0, 1).
    static float Value();
    static float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
};

/// Gives every renderer below its object its own world position as "_Position" (x, y, z, 0).
class VegetationSystem : public Component {
public:
    static inline const PropertyId Position = PropertyToID("_Position");
    MaterialPropertyBlock _props;
    void SetProperties(Transform& t);

protected:
    void Start() override;
};

/// One random hue ("_Hue", 0..1) for all its renderers, drawn anew each time it is enabled.
class RandomHue : public Component {
public:
    static inline const PropertyId Hue = PropertyToID("_Hue");
    std::vector<MeshRenderer*> renderers;
    void RandomizeHue();

protected:
    void OnEnable() override;
};

} // namespace Skerrow

/// Turns its object by rotationVector degrees per second about x, y and z.
class GenericRotation : public Skerrow::Component {
public:
    Skerrow::Vec3 rotationVector;

protected:
    void Update() override;
};

/// Places columns x rows copies of a template at start: columns along +x every xStep metres,
/// rows along -z every yStep metres, in world axes, with this object's rotation, as its children.
class GridSpawner : public Skerrow::Component {
public:
    std::string spawnedObject; // template address; empty places nothing
    float xStep = 3;
    float yStep = 8;
    int columns = 3;
    int rows = 3;

protected:
    void Start() override;
};

namespace Skerrow {

/// Copies each level-0 renderer's light-map index and scale-offset to the same renderer of the
/// group's levels 1, 2 and 3 (further levels are ignored).
class LodLightmaps : public Component {
public:
    LODGroup* _lodGrp = nullptr;
    std::vector<Renderer*> _main, _lod1, _lod2, _lod3;
    void CopyLightmapSettings();

protected:
    void OnEnable() override;
};

} // namespace Skerrow
