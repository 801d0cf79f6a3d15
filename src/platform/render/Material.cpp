/*
 * Handles a material's identity, copying and queue choice; its property values live in the
 * PropertySheet base.
 */
#include "platform/render/Material.h"

#include <atomic>

namespace Skerrow {

namespace {
uint64_t NextUid() {
    // Atomic, so materials made on different threads still get different ids.
    static std::atomic<uint64_t> next{1};
    return next++;
}
} // namespace

Material::Material(std::shared_ptr<Shader> shader, std::string materialName)
    : name(std::move(materialName)), shader_(std::move(shader)), uid_(NextUid()) {
    if (name.empty() && shader_) name = shader_->name();
}

Material::Material(const Material& o)
    : PropertySheet(o), name(o.name), castShadows(o.castShadows), shader_(o.shader_), keywords_(o.keywords_),
      renderQueue_(o.renderQueue_), uid_(NextUid()) {}

// uid_ is left out on purpose: the target keeps its own identity while taking over the other's
// contents.
Material& Material::operator=(const Material& o) {
    if (this == &o) return *this;
    PropertySheet::operator=(o);
    name = o.name;
    castShadows = o.castShadows;
    shader_ = o.shader_;
    keywords_ = o.keywords_;
    renderQueue_ = o.renderQueue_;
    return *this;
}

// A negative own value means unset; without a shader the queue is Geometry.
int Material::renderQueue() const {
    if (renderQueue_ >= 0) return renderQueue_;
    return shader_ ? shader_->renderQueue() : RenderQueue::Geometry;
}

} // namespace Skerrow
