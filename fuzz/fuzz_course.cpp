// libFuzzer target: course files from any text. A course that loads is laid out as a track and
// asked the questions a race asks (lap share, reset placement) at a few points, both ways round.
#include <cstddef>
#include <cstdint>
#include <string>

#include "race/CourseData.h"
#include "race/WaypointGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto course = Skerrow::ParseCourse(text, "fuzz.json", &error);
    if (!course) return 0;
    Skerrow::WaypointGroup track;
    track.SetCourse(*course);
    const Skerrow::Vec3 probes[] = {{0, 0, 0}, {100, 0, -50}, {-3.5f, 2, 1e4f}};
    for (const Skerrow::Vec3& p : probes) {
        (void)track.GetPercentageAroundTrack(p);
        (void)track.GetClosestPointOnWaypoint(p);
        (void)track.GetClosestWaypoint(p);
    }
    (void)track.GetWaypoint(-1);
    (void)track.GetNextCheckpoint(0);
    return 0;
}
