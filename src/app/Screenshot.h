#pragma once
// `skerrow --screenshot FILE.png [--frames N] [--size WxH] [--camera ...]`: a spectator race on the
// Island drawn offscreen (software GL is fine) for N frames of 1/60 s, the last written as a PNG.
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"

namespace Skerrow {
class Runtime;
}
namespace WaterSystem {
class WaterSystemFeature;
}

namespace Skerrow::App {

int RunScreenshot(const Options& options);

/// For drawing the loaded Island: adds what the level does not bring yet (the sun and fog, and the
/// sea and the island's terrain when missing), each piece only when the level lacks it, and the
/// living scenery (time of day, clouds, buoys, shore, plants; see scenery/IslandDressing), at
/// `timeOfDay` (0..1) when given.
void DressLevel(Runtime& rt, std::optional<float> timeOfDay = std::nullopt);

/// The water's renderer feature, added to the pipeline (remove it with RenderPipeline::RemoveFeature).
std::shared_ptr<WaterSystem::WaterSystemFeature> InstallWaterFeature();

/// The Island spectator race set up for drawing (the screenshot and the render benchmark).
class IslandView {
public:
    /// Starts the race in `rt` (which should already have its RenderSystem).
    bool Start(Runtime& rt, std::string* error);
    /// Call before every frame: dresses the level once it is loaded and places the camera
    /// ("race": behind the first boat; otherwise an overview towards the island).
    void BeforeFrame(Runtime& rt, const std::string& camera);
    bool ready() const { return dressed_; }
    /// Time of day of the picture (0..1); none: the level's starting preset.
    std::optional<float> timeOfDay;

private:
    bool dressed_ = false;
};

} // namespace Skerrow::App
