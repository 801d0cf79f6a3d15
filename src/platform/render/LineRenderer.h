#pragma once
// platform/render/LineRenderer: a polyline drawn as a strip of quads.
//
// Offers: positions (world space, or the object's space), a width curve over the line's length
// times a width multiplier, a colour gradient over the length, the strip's facing (towards the
// camera, or across the object's z axis: a line on an object turned 90 degrees about x lies flat
// on the ground), and the texture's u coordinate stretched once over the line or tiled per metre.
// Hides: the strip mesh, rebuilt on first draw after a change (never in headless runs), into the
// storage it already has. The strip's vertex streams, read by line shaders:
//   position  the line point        normal   the line's direction there
//   uv        (u, 0 or 1 across)    uv2      (half width, 1 when the side is given in tangent)
//   tangent   the side direction for TransformZ facing (the shader makes it for View facing)
//   colour    the gradient's colour
#include <memory>
#include <span>
#include <vector>

#include "platform/render/MeshRenderer.h"

namespace Skerrow {

enum class LineAlignment { View, TransformZ };
enum class LineTextureMode { Stretch, Tile };

class LineRenderer : public Renderer {
public:
    LineRenderer();

    bool useWorldSpace = true;
    /// Width over the line's length (0 at the first point, 1 at the last), times widthMultiplier.
    Math::AnimationCurve widthCurve;
    float widthMultiplier = 1.0f;
    Math::Gradient colorGradient;
    LineAlignment alignment = LineAlignment::View;
    LineTextureMode textureMode = LineTextureMode::Stretch;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    /// Grows (new points at the origin) or shrinks the list; keeps its storage.
    void SetPositionCount(int n);
    /// Out-of-range indices are ignored (read as the origin).
    void SetPosition(int index, const Vec3& p);
    Vec3 GetPosition(int index) const;
    void SetPositions(std::span<const Vec3> points);
    std::span<const Vec3> positions() const { return positions_; }

    /// Width at a share 0..1 of the line's length.
    float WidthAt(float share) const;

    Bounds bounds() const override;
    const Mesh* drawMesh() const override;
    Mat4 drawMatrix() const override;

private:
    void Rebuild() const;
    std::vector<Vec3> positions_;
    mutable std::shared_ptr<Mesh> mesh_;
    mutable bool dirty_ = true;
    // Scratch streams of the strip, kept between rebuilds.
    mutable std::vector<Vec3> pos_, nrm_;
    mutable std::vector<Vec4> tan_;
    mutable std::vector<Vec2> uv_, uv2_;
    mutable std::vector<ColorRGBA> col_;
    mutable std::vector<uint32_t> idx_;
};

} // namespace Skerrow
