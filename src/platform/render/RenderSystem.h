#pragma once
// platform/render/RenderSystem: the forward render pipeline, as the runtime system that draws every
// enabled camera in the frame's render step.
//
// Install it only where a GraphicsDevice exists (runtime.System<RenderSystem>()); headless runs
// never do, and everything GL-free keeps working without it.
//
// Per frame: beginFrameRendering; then per camera by depth: beginCameraRendering, the camera's
// render, endCameraRendering. A camera's render: per-camera shader globals, culling by layer and
// frustum, the sun's shadow map (renderer 0, or when the camera asks for shadows), then the passes
// by event (features' passes, opaques 250, sky 350, transparents 450), then the copy to the
// screen when the camera renders at a reduced render scale or dynamic resolution. Renderer 1 (the
// mirror camera's) draws no shadows unless asked, and runs only its own features. A material
// without a ShadowCaster pass casts through the built-in depth pass, culling faces as its own
// Forward pass does: a closed mesh puts only its sun-facing side into the map, a two-sided one both.
//
// Shader globals every shader may read (declared in content/shaders/Core.glsl): the camera's
// matrices and position, _Time, _ScreenParams, _ProjectionParams, the sun (_MainLightDirection,
// _MainLightColor, _MainLightWorldToShadow, _MainLightShadowmap), ambient colours, fog.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Runtime.h"

namespace Skerrow {

class Camera;

namespace detail {
class ForwardRenderer;
}

struct RenderStats {
    int cameras = 0; // cameras drawn, mirror and capture cameras included
    int drawCalls = 0;
    long long triangles = 0;
    int shadowCasters = 0;
    int programs = 0;         // program switches
    int overlayDrawCalls = 0; // of drawCalls, those of the overlay painters (the UI)
    /// With SKERROW_RENDER_PROFILE=1 in the environment: GPU-finished milliseconds per step of the
    /// frame ("shadows", "pass 250", "copy to screen", ...), summed over cameras. The waits make
    /// the frame slower; use it to see what dominates, not to time the frame.
    std::vector<std::pair<std::string, double>> stepMilliseconds;
    /// The same steps in CPU milliseconds over all the process's threads (the software
    /// rasteriser's included): the work a step costs, which a busy machine does not inflate.
    std::vector<std::pair<std::string, double>> stepCpuMilliseconds;
    /// And of the thread that renders (vertex work and draw submission on a software rasteriser).
    std::vector<std::pair<std::string, double>> stepMainMilliseconds;
};

class RenderSystem : public RuntimeSystem {
public:
    explicit RenderSystem(Runtime& runtime);
    ~RenderSystem() override;

    /// Draws every enabled camera (the runtime calls it each frame).
    void Render() override;
    void Shutdown() override;

    /// Counts of the last rendered frame.
    const RenderStats& lastFrame() const;

    /// Hands the frame's presentation (the window's buffer swap) to the renderer, which then
    /// pipelines frames where it can: when one camera draws the screen, through post-processing,
    /// its scene is composited and presented part way through the next frame, after that frame's
    /// updates, mirror, shadow map and passes into targets of their own (the water effects map)
    /// were queued, just before its first draw into its own target. A software rasteriser's
    /// threads then shade one frame while this thread prepares the next, instead of taking turns.
    /// The screen shows each scene a frame late, under the overlays of the frame that presents
    /// it; the first such frame presents nothing. Other frames are presented at their end. Leave
    /// it unset (the default) where the screen is read back after a frame: screenshots, tests.
    void SetPresenter(std::function<void()> present);

    /// While paused nothing is drawn (a minimised or hidden window): the frame loop goes on.
    void SetPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

private:
    std::unique_ptr<detail::ForwardRenderer> impl_;
    bool paused_ = false;
};

} // namespace Skerrow
