#pragma once
// platform/render/RenderTimings: what the renderer's named steps cost on the graphics device,
// measured with GL timestamp queries in one frame of every four and read a few frames late, so
// the CPU never waits for them.
//
// Offers: the markers the renderer times (their names), switching the measuring on (it costs a
// few queries per step, so nothing is measured until someone asks), and the last complete
// frame's milliseconds and occurrence count per marker. Hides: the query pool and its ring of
// frames. Headless (no device) and on a driver without timestamp queries, every marker reads 0.
#include <optional>
#include <string_view>

namespace Skerrow {

struct MarkerTiming {
    double milliseconds = 0; // summed over the marker's occurrences in the frame
    int count = 0;           // occurrences in the frame
};

class RenderTimings {
public:
    /// Markers: "RenderLoop.Frame" (every camera of the frame), "CullScriptable",
    /// "Shadows.ExecuteDrawShadows", "RenderLoop.ScheduleDraw" (the camera's passes),
    /// "Render PostProcessing Effects".
    static bool IsMarker(std::string_view name);
    static void SetEnabled(bool on);
    static bool enabled();
    /// True when the device can time (a device exists and it has timestamp queries).
    static bool supported();
    /// The newest timed frame whose queries have all come back (it stands for the frames
    /// between timed ones); zeros for an unknown marker.
    static MarkerTiming Last(std::string_view name);
    /// Bytes of video memory in use, where the driver reports it (none on a software rasteriser).
    static std::optional<double> DriverMemoryBytes();
};

} // namespace Skerrow
