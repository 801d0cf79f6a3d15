#pragma once
// platform/render/MeshRenderer: components that put meshes on screen.
//
// Renderer is the base: its materials (one per sub-mesh), shadow casting and receiving, a
// per-renderer property block, and the world bounds used for culling. A renderer's "own" material
// (material()) is a copy of its shared material made on first access, so changing it recolours
// this renderer only; sharedMaterial() changes every renderer that uses it.
// MeshRenderer draws a Mesh with the object's transform.
//
// Every live renderer is listed in Renderer::all() for the render pipeline.
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Bounds.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderPipeline.h"

namespace Skerrow {

class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    // ---- materials ----
    /// The first shared material (null when none).
    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> m);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m);
    /// This renderer's own copy of its first material, made on first access (null when there
    /// is no material at all).
    std::shared_ptr<Material> material();
    void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }
    /// Own copies of every material.
    const std::vector<std::shared_ptr<Material>>& materials();

    // ---- drawing ----
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    /// Lower draws first among equals (after the render queue).
    int sortingOrder = 0;
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    bool HasPropertyBlock() const { return !block_.isEmpty(); }
    const MaterialPropertyBlock& propertyBlock() const { return block_; }
    /// Skipped when false (a level-of-detail group switches levels with it).
    bool forceHidden = false;
    /// Baked light-map placement: which of LightmapSettings::lightmaps (-1: none) and the
    /// (scale x, scale y, offset x, offset y) that takes this renderer's light-map coordinates to
    /// the map's uv. The game's light-mapped shaders use the world xz in metres as those
    /// coordinates (its static scenery stands on a height field, so a map seen from above fits);
    /// a scale of 0 reads one texel for the whole renderer.
    int lightmapIndex = -1;
    Vec4 lightmapScaleOffset{1, 1, 0, 0};

    /// World-space bounds for culling.
    virtual Bounds bounds() const = 0;
    /// Internal: the mesh and matrix to draw (null mesh: nothing).
    virtual const Mesh* drawMesh() const = 0;
    virtual Mat4 drawMatrix() const;

    /// Every live renderer (enabled or not).
    static const std::vector<Renderer*>& all();

private:
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> own_; // materials_[i] is this renderer's own copy
    MaterialPropertyBlock block_;
};

class MeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;

    Bounds bounds() const override;
    const Mesh* drawMesh() const override { return mesh.get(); }
};

} // namespace Skerrow
