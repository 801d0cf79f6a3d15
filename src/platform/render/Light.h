#pragma once
// platform/render/Light: light components. The sun is a directional light; it shines along its
// transform's forward axis and may cast the scene's shadow map.
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    Light();
    ~Light() override;

    LightType type = LightType::Directional;
    ColorRGBA color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;     // metres (point and spot)
    float spotAngle = 30.0f; // degrees
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.8f;
    float shadowBias = 0.05f; // metres along the light
    LayerMask cullingMask = ~0u;

    /// Direction the light travels (the transform's forward).
    Vec3 direction() const;

    static const std::vector<Light*>& all();
    /// RenderSettings::sun when set and active, else the brightest active directional light.
    static Light* Sun();
};

} // namespace Skerrow
