#pragma once
// OffscreenDrawing: what every picture of the game drawn without a window starts from (the
// screenshots, the render benchmarks): an offscreen GL device of a given size (software GL is
// fine) with the water's renderer feature in the pipeline, and the last frame written as a PNG.
// Open it before the Runtime that draws and let it go after: the feature leaves the pipeline and
// the device closes when it does.
#include <memory>
#include <string>

namespace Skerrow {
class GraphicsDevice;
}
namespace WaterSystem {
class WaterSystemFeature;
}

namespace Skerrow::App {

class OffscreenDrawing {
public:
    OffscreenDrawing();
    ~OffscreenDrawing();
    OffscreenDrawing(const OffscreenDrawing&) = delete;
    OffscreenDrawing& operator=(const OffscreenDrawing&) = delete;

    /// Opens the device (pixels) and adds the water feature; false, with the device's reason in
    /// `error`, when no device opens.
    bool Open(int width, int height, std::string* error);
    bool open() const { return device_ != nullptr; }
    /// The open device (Open must have succeeded).
    GraphicsDevice& device() const { return *device_; }
    /// The water's renderer feature in the pipeline (Open must have succeeded).
    WaterSystem::WaterSystemFeature& waterFeature() const { return *feature_; }
    /// Waits for the frame drawn so far and writes it to `path` as a PNG; false when it cannot be
    /// written.
    bool WritePng(const std::string& path) const;

private:
    std::unique_ptr<GraphicsDevice> device_;
    std::shared_ptr<WaterSystem::WaterSystemFeature> feature_;
};

} // namespace Skerrow::App
