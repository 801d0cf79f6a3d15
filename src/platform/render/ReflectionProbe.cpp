#include "platform/render/ReflectionProbe.h"

#include <algorithm>

#include "platform/render/Texture.h"

namespace Skerrow {

void ReflectionProbe::CaptureIfRequested(const std::function<ColorRGBA(const Vec3&)>& sky) {
    if (done_ == requested_ || !sky) return;
    done_ = requested_;
    const int n = std::max(4, resolution);
    if (!texture_ || texture_->width() != n) texture_ = std::make_shared<Cubemap>(n);
    // Face axes in GL order (+x, -x, +y, -y, +z, -z): the direction through texel (u, v) in -1..1.
    auto dir = [](int face, float u, float v) -> Vec3 {
        switch (face) {
        case 0:
            return {1, -v, -u};
        case 1:
            return {-1, -v, u};
        case 2:
            return {u, 1, v};
        case 3:
            return {u, -1, -v};
        case 4:
            return {u, -v, 1};
        default:
            return {-u, -v, -1};
        }
    };
    for (int f = 0; f < 6; ++f)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(n) * 2 - 1;
                const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(n) * 2 - 1;
                texture_->SetPixel(f, x, y, sky(dir(f, u, v).Normalized()));
            }
    texture_->Apply();
    ++captured_;
}

} // namespace Skerrow
