/*
 * Moves its object to a grid point near a spot ahead of whichever non-preview camera is about to
 * render, through a handler whose nonzero token marks a live subscription.
 */
#include "water/MainCameraAlign.h"

#include <cmath>

#include "platform/render/Camera.h"

namespace WaterSystem {

using namespace Skerrow;

MainCameraAlign::~MainCameraAlign() {
    if (_token) RenderPipeline::beginCameraRendering.Remove(_token);
}

void MainCameraAlign::OnEnable() {
    if (!_token)
        _token = RenderPipeline::beginCameraRendering.Add(
            [this](RenderContext& c, Camera& cam) { UpdatePosition(c, cam); });
}

void MainCameraAlign::OnDisable() {
    RenderPipeline::beginCameraRendering.Remove(_token);
    _token = 0;
}

float MainCameraAlign::QuantizeValue(float value) const {
    // With the default step 6.25, 14 gives 12.5. Everything between -6.25 and 6.25 lands on zero,
    // so that cell is twice as wide.
    return quantizeValue * std::trunc(value / quantizeValue);
}

void MainCameraAlign::UpdatePosition(RenderContext&, Camera& camera) {
    if (camera.cameraType == CameraType::Preview) return;
    const Vec3 p = camera.transform().TransformPoint({0, 0, forwards});
    transform().SetPosition({QuantizeValue(p.x), yOffset, QuantizeValue(p.z)});
}

} // namespace WaterSystem
