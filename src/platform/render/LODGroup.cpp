/*
 * Picks one level of detail per camera and hides the renderers of the others. An enabled group
 * sits in a shared list and listens for the start of each camera's rendering. Either that event or
 * SelectAll leads to Select, which measures the group, turns size and distance into a share of the
 * view's height, finds the level and sets forceHidden. The flags and current_ hold the result for
 * the last camera chosen for.
 */
#include "platform/render/LODGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"

namespace Skerrow {
namespace {
// A bias of 0 would cull every group whose last level has a share above 0.
constexpr float kMinimumBias = 0.05f;
// Enabled groups, main thread only like the rest of the scene.
std::vector<LODGroup*>& Enabled() {
    static std::vector<LODGroup*> groups;
    return groups;
}
} // namespace

// At distance d the view is 2 * d * tan(fov / 2) high. Size 2 at distance 10 with 60 degrees and
// bias 1 gives 2 / 11.55, about 0.17. The clamps keep the divisor above 0.
float LODGroup::RelativeHeight(float size, float distance, float fovDeg, float bias) {
    const float halfTan = std::tan(std::clamp(fovDeg, 1.0f, 179.0f) * 0.5f * 0.01745329f);
    const float d = std::max(distance, 1e-3f);
    return size / (2.0f * d * halfTan) * std::max(bias, kMinimumBias);
}

// The first share reached wins, so shares must fall from level to level: with 0.6, 0.3 and 0.1, h
// = 0.17 gives level 2 and h = 0.05 gives -1.
int LODGroup::LevelFor(const std::vector<LOD>& lods, float h, int maximumLevel) {
    const int first = std::max(0, maximumLevel);
    for (int i = first; i < static_cast<int>(lods.size()); ++i)
        if (h >= lods[static_cast<size_t>(i)].screenRelativeTransitionHeight) return i;
    return -1;
}

void LODGroup::Select(const Camera& camera) {
    float s = size;
    Vec3 centre = transform().position();
    if (s <= 0 || !lods_.empty()) {
        // The most detailed level's renderers give the centre, and the size when none is set.
        bool any = false;
        Bounds b;
        for (Renderer* r : lods_.empty() ? std::vector<Renderer*>{} : lods_[0].renderers) {
            if (!r) continue;
            if (!any)
                b = r->bounds();
            else
                b.Encapsulate(r->bounds());
            any = true;
        }
        if (any) {
            centre = b.center;
            if (s <= 0) s = std::max({b.extents.x, b.extents.y, b.extents.z}) * 2.0f;
        }
    }
    const float dist = (camera.transform().position() - centre).Length();
    // An orthographic view has the same height at any distance, so dist plays no part here.
    const float h = camera.orthographic
                        ? s / std::max(camera.orthographicSize * 2.0f, 1e-3f) *
                              std::max(QualitySettings::lodBias, kMinimumBias)
                        : RelativeHeight(s, dist, camera.fieldOfView, QualitySettings::lodBias);
    current_ = LevelFor(lods_, h, QualitySettings::maximumLODLevel);
    // When current_ is -1 no index matches, so every level is hidden.
    for (int i = 0; i < static_cast<int>(lods_.size()); ++i)
        for (Renderer* r : lods_[static_cast<size_t>(i)].renderers)
            if (r) r->forceHidden = i != current_;
}

void LODGroup::SelectAll(const Camera& camera) {
    for (LODGroup* g : Enabled())
        g->Select(camera);
}

void LODGroup::OnEnable() {
    Enabled().push_back(this);
    subscription_ = RenderPipeline::beginCameraRendering.Add(
        [this](RenderContext& c, Camera& cam) { BeforeCamera(c, cam); });
}

void LODGroup::OnDisable() {
    std::erase(Enabled(), this);
    RenderPipeline::beginCameraRendering.Remove(subscription_);
    // Without this, the levels hidden by the last choice would stay hidden with no group left to
    // show them.
    for (const LOD& l : lods_)
        for (Renderer* r : l.renderers)
            if (r) r->forceHidden = false;
}

void LODGroup::BeforeCamera(RenderContext&, Camera& camera) {
    if (camera.cameraType == CameraType::Preview) return;
    Select(camera);
}

} // namespace Skerrow
