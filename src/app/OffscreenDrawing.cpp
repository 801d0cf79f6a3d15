/*
 * Opens an offscreen device, adds the water feature to the pipeline and saves the drawn frame;
 * WritePng uses the device unchecked, so Open must have succeeded first.
 */
#include "app/OffscreenDrawing.h"

#include "app/Screenshot.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/Texture.h"
#include "water/WaterSystemFeature.h"

namespace Skerrow::App {

OffscreenDrawing::OffscreenDrawing() = default;

OffscreenDrawing::~OffscreenDrawing() {
    // Removed before the members are destroyed, so the pipeline lets go of the feature while the
    // device is still open.
    if (feature_) RenderPipeline::RemoveFeature(feature_.get());
}

bool OffscreenDrawing::Open(int width, int height, std::string* error) {
    DeviceConfig c;
    c.offscreen = true;
    c.width = width;
    c.height = height;
    try {
        device_ = GraphicsDevice::Create(c);
    } catch (const DeviceError& e) {
        if (error) *error = e.what();
        return false;
    }
    feature_ = InstallWaterFeature();
    return true;
}

bool OffscreenDrawing::WritePng(const std::string& path) const {
    device_->Finish();
    return WriteRgbaPng(path, device_->width(), device_->height(), device_->ReadPixels());
}

} // namespace Skerrow::App
