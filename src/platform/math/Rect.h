#pragma once
// platform/math/Rect: a 2D rectangle by its lower-left corner and size (viewports, pixel rects).
#include "platform/math/Math.h"

namespace Skerrow {

struct Rect {
    float x = 0, y = 0; // lower-left corner
    float width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
    constexpr bool operator==(const Rect&) const = default;
};

} // namespace Skerrow
