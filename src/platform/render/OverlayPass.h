#pragma once
// platform/render/OverlayPass: INTERNAL to platform/render. The renderer's call into the overlay
// painters at the end of a frame.
namespace Skerrow::detail {

/// Runs the overlay painters over the screen framebuffer; adds the draw calls it made.
void DrawOverlays(int width, int height, int& drawCalls);

} // namespace Skerrow::detail
