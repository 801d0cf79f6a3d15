#pragma once
// platform/render/Overlay: 2D drawing over the finished frame (the UI, diagnostics read-outs).
//
// Offers: painters registered by order; once a frame, over the screen's picture just before it
// is presented, the renderer calls each painter with an OverlayFrame into which it draws indexed triangle
// lists of screen-space vertices (pixels, origin at the top-left, y down), each command with a texture (null:
// white) and a scissor rectangle. All painters share one pass over the screen: blending on, depth and culling
// off, one upload per list. Hides: GL. Headless runs never call painters.
#include <cstdint>
#include <span>

namespace Skerrow {

class Texture;

/// 20 bytes, laid out as a Dear ImGui vertex so a UI can hand its buffers over without copying.
struct OverlayVertex {
    float x, y;    // px, top-left origin
    float u, v;    // texture coordinates
    uint32_t rgba; // packed 0xAABBGGRR
};
static_assert(sizeof(OverlayVertex) == 20);

struct OverlayCommand {
    const Texture* texture = nullptr;                             // null: plain colour
    float clipMinX = 0, clipMinY = 0, clipMaxX = 0, clipMaxY = 0; // px, top-left origin
    uint32_t firstIndex = 0, indexCount = 0;
    uint32_t vertexOffset = 0;
};

class OverlayFrame {
public:
    virtual ~OverlayFrame() = default;
    virtual int width() const = 0; // px of the screen
    virtual int height() const = 0;
    /// Draws one list: 16-bit indices into `vertices`, one draw call per command.
    virtual void Draw(std::span<const OverlayVertex> vertices, std::span<const uint16_t> indices,
                      std::span<const OverlayCommand> commands) = 0;
};

class OverlayPainter {
public:
    virtual ~OverlayPainter() = default;
    virtual void PaintOverlay(OverlayFrame& frame) = 0;
};

namespace Overlay {
/// Painters run by increasing order, at equal order in the order they were added.
void Add(OverlayPainter* painter, int order = 0);
void Remove(const OverlayPainter* painter);
/// Internal to the renderer: runs the painters into `frame`.
void PaintAll(OverlayFrame& frame);
} // namespace Overlay

} // namespace Skerrow
