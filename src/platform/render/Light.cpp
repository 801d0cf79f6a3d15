/*
 * Keeps a list of lights, joined on construction and left on destruction, and searches it for the
 * sun.
 */
#include "platform/render/Light.h"

#include <algorithm>

#include "platform/render/RenderSettings.h"

namespace Skerrow {

namespace {
std::vector<Light*>& Registry() {
    static std::vector<Light*> lights;
    return lights;
}
} // namespace

Light::Light() {
    Registry().push_back(this);
}

Light::~Light() {
    std::erase(Registry(), this);
    // The global pointer would dangle otherwise.
    if (RenderSettings::sun == this) RenderSettings::sun = nullptr;
}

Vec3 Light::direction() const {
    return transform().forward();
}

const std::vector<Light*>& Light::all() {
    return Registry();
}

// Brightness is intensity times the colour's channel sum: intensity 2 with white scores 6. On a
// tie the earliest constructed light wins; null means no directional light is active.
Light* Light::Sun() {
    if (RenderSettings::sun && RenderSettings::sun->isActiveAndEnabled()) return RenderSettings::sun;
    Light* best = nullptr;
    float bestI = -1.0f;
    for (Light* l : Registry()) {
        if (l->type != LightType::Directional || !l->isActiveAndEnabled()) continue;
        const float i = l->intensity * (l->color.r + l->color.g + l->color.b);
        if (i > bestI) {
            best = l;
            bestI = i;
        }
    }
    return best;
}

} // namespace Skerrow
