#pragma once
// platform/render/ReflectionProbe: a cube map of the scene around a point, rendered on request.
//
// Offers: RenderProbe (asks for a new capture; cheap to call), the probe's cube map and how many
// captures were asked for and made. A capture renders the scene from the probe's position into
// the six faces of a GPU cube map (the sky, then whatever `cullingMask` lets through), with a mip
// chain so rough surfaces can read a blurred copy. The newest capture of any probe becomes the
// scene's environment: the globals "_GlossyEnvironmentCubeMap" and "_GlossyEnvironmentParams"
// (x = 1 once a capture exists, y = the highest mip level), read by the lit shaders and the sea,
// and "_GlossyEnvironmentProxy" (the proxy sphere below, and the probe's position).
//
// beforeCapture / afterCapture let the game draw camera-relative things for the capture camera
// (clouds) and hide what a probe must not show (moving boats) while it renders.
//
// Frame: the capture runs at the start of the next rendered frame after a request, before any
// camera, and never again until the next request. Headless runs render nothing, so they never
// capture. Hides: the capture camera, its target and the GL cube map.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

class Camera;
class RenderContext;
class Texture;

class ReflectionProbe : public Component {
public:
    ReflectionProbe();
    ~ReflectionProbe() override;

    /// Texels a face side; 0 picks by quality level: 64 (Low), 96 (Medium), 128 (High).
    int resolution = 0;
    LayerMask cullingMask = ~0u; // what the capture draws besides the sky
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 2000.0f;
    /// Where the nearby things the capture holds stand, as a sphere (centre, radius in metres;
    /// radius 0: none, everything counts as far away). A reflected ray that meets it reads the
    /// capture towards the meeting point as seen from the probe, so a large object off to one
    /// side (an island) is mirrored in the right place from anywhere, not only at the probe.
    Vec4 proxySphere{0, 0, 0, 0};

    void RenderProbe() { ++requested_; }
    int requestedCount() const { return requested_; }
    int capturedCount() const { return captured_; }
    /// The face size the next capture uses.
    int FaceSize() const;
    /// The captured cube map (null until the first capture).
    std::shared_ptr<Texture> texture() const;
    /// One face of the last capture as RGBA8, bottom row first, in GL face order (+x, -x, +y,
    /// -y, +z, -z); empty without a capture or a device. For tests and debugging.
    std::vector<uint8_t> ReadFace(int face) const;

    static Event<ReflectionProbe&, Camera&> beforeCapture;
    static Event<ReflectionProbe&, Camera&> afterCapture;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Capture(RenderContext& context);
    struct Gpu;
    std::unique_ptr<Gpu> gpu_;
    Camera* camera_ = nullptr;
    int token_ = 0;
    int requested_ = 0, captured_ = 0, done_ = 0;
};

} // namespace Skerrow
