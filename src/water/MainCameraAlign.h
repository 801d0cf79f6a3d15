#pragma once
// Keeps its object under the point the rendering camera looks at, snapped to a grid, before every
// camera renders (the caustics' and effects' helpers follow the view this way).
#include "platform/core/Object.h"
#include "platform/render/RenderPipeline.h"

namespace WaterSystem {

class MainCameraAlign : public Skerrow::Component {
public:
    float quantizeValue = 6.25f; // metres
    float forwards = 10.0f;      // metres ahead of the camera
    float yOffset = -0.25f;      // absolute world y

    ~MainCameraAlign() override;
    void UpdatePosition(Skerrow::RenderContext& context, Skerrow::Camera& camera);
    /// quantizeValue x trunc(v / quantizeValue): toward zero, so -3.1 gives -0.
    float QuantizeValue(float value) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int _token = 0;
};

} // namespace WaterSystem
