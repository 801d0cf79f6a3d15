// libFuzzer target: the data-file reader and the water data assets read from it. Any text either
// parses or is refused with a message; a parsed document is read as both water assets, and the
// waves it describes are prepared and evaluated by the wave kernel at a few points.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/DataFile.h"
#include "water/GerstnerKernel.h"
#include "water/data/WaterSettingsData.h"
#include "water/data/WaterSurfaceData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Skerrow::Log::SetQuiet(true);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto doc = Skerrow::DataNode::Parse(text, &error);
    if (!doc) return 0;
    (void)WaterSystem::Data::WaterSettingsData::FromJson(*doc, "fuzz.json");
    const auto surface = WaterSystem::Data::WaterSurfaceData::FromJson(*doc, "fuzz.json");
    const std::vector<WaterSystem::Data::Wave>& waves = surface._waves;
    std::vector<WaterSystem::Kernel::PreparedWave> prepared(waves.size());
    const auto set = WaterSystem::Kernel::Prepare(waves, 1234.5, prepared.data(), nullptr);
    std::vector<Skerrow::Vec3> points(11), position(points.size()), normal(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {static_cast<float>(i) * 37.0f - 200.0f, 0, static_cast<float>(i * i) - 50.0f};
    for (const bool wide : {false, true})
        WaterSystem::Kernel::EvaluateWith(wide, set, points.data(), position.data(), normal.data(),
                                          static_cast<int>(points.size()));
    Skerrow::Log::Clear();
    return 0;
}
