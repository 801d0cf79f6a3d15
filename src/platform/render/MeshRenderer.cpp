/*
 * Keeps the list of live renderers, hands out shared or per-renderer materials, and computes world
 * bounds for a mesh. Construction and destruction maintain one process-wide list, which all()
 * exposes by reference. materials_ and own_ run in parallel: the setters clear the flags, while
 * material() and materials() replace a non-null shared entry with a copy and set its flag, so
 * later calls return that same copy. The bounds go through drawMatrix(), so they follow the matrix
 * used for drawing.
 */
#include "platform/render/MeshRenderer.h"

#include <algorithm>

namespace Skerrow {

namespace {
// A function-local static is built on first use, so a renderer constructed during static
// initialisation still finds the list.
std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> all;
    return all;
}
} // namespace

Renderer::Renderer() {
    Registry().push_back(this);
}
Renderer::~Renderer() {
    std::erase(Registry(), this);
}

const std::vector<Renderer*>& Renderer::all() {
    return Registry();
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_[0];
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty()) {
        materials_.push_back(std::move(m));
        own_.push_back(false);
    } else {
        materials_[0] = std::move(m);
        own_[0] = false;
    }
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
    materials_ = std::move(m);
    own_.assign(materials_.size(), false);
}

std::shared_ptr<Material> Renderer::material() {
    if (materials_.empty() || !materials_[0]) return nullptr;
    if (!own_[0]) {
        auto copy = std::make_shared<Material>(*materials_[0]);
        copy->name = materials_[0]->name + " (Instance)";
        materials_[0] = std::move(copy);
        own_[0] = true;
    }
    return materials_[0];
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (size_t i = 0; i < materials_.size(); ++i) {
        if (own_[i] || !materials_[i]) continue;
        auto copy = std::make_shared<Material>(*materials_[i]);
        copy->name = materials_[i]->name + " (Instance)";
        materials_[i] = std::move(copy);
        own_[i] = true;
    }
    return materials_;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block) {
    block_ = block;
}

Mat4 Renderer::drawMatrix() const {
    return transform().localToWorldMatrix();
}

Bounds MeshRenderer::bounds() const {
    if (!mesh) return Bounds(transform().position(), Vec3::Zero());
    // The eight corners of the local box, through the world matrix.
    const Bounds& b = mesh->bounds();
    const Mat4 m = drawMatrix();
    // Starts as a zero-size box at the transformed centre, which lies inside the result, so no
    // stray point enlarges it.
    Bounds out(m.MultiplyPoint3x4(b.center), Vec3::Zero());
    for (int i = 0; i < 8; ++i) {
        const Vec3 c = b.center + Vec3(i & 1 ? b.extents.x : -b.extents.x, i & 2 ? b.extents.y : -b.extents.y,
                                       i & 4 ? b.extents.z : -b.extents.z);
        out.Encapsulate(m.MultiplyPoint3x4(c));
    }
    return out;
}

} // namespace Skerrow
