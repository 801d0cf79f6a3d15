#pragma once
// platform/render/ReflectionProbe: a cube map of the surroundings of a point, made on request.
//
// Offers: RenderProbe (asks for a new capture; cheap to call), the probe's cube map and how many
// captures were asked for. A capture fills the cube map from the sky as the renderer draws it
// at that moment (sky colour, sun, fog and tint); the scene's objects are not drawn into it.
// Hides: the capture, made on the first render after the request, so headless runs never make one.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

class Cubemap;

class ReflectionProbe : public Component {
public:
    int resolution = 32; // texels a face side

    void RenderProbe() { ++requested_; }
    int requestedCount() const { return requested_; }
    /// The captured cube map (null until the first capture).
    std::shared_ptr<Cubemap> texture() const { return texture_; }

    /// Makes the capture now if one is pending: `sky` gives the display colour along a
    /// direction. The game's sky provides it (see DayNightController).
    void CaptureIfRequested(const std::function<ColorRGBA(const Vec3&)>& sky);
    int capturedCount() const { return captured_; }

private:
    std::shared_ptr<Cubemap> texture_;
    int requested_ = 0, captured_ = 0, done_ = 0;
};

} // namespace Skerrow
