#pragma once
// CourseData: a course as stored in content/courses/*.json, and loading it.
//
//   { "name": "Island", "loop": true, "length": 1012.5,
//     "waypoints": [ { "index": 0, "position": [x, y, z], "width": 14, "rotation": 90,
//                      "checkpoint": false }, ... ] }
//
// "rotation" is the gate's heading in degrees about +y (0 looks along +z); an array [x, y, z, w]
// is read as a quaternion instead. A missing, mistyped or out-of-range field fails the load with
// a message that names the file and the field; nothing is partly loaded.
#include <optional>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace Skerrow {

class DataNode;

struct CourseWaypoint {
    Vec3 point{};
    float width = 0;
    Quat rotation = Quat::Identity();
    int index = 0;
    bool isCheckpoint = false;
};

struct CourseData {
    std::string name;
    bool loop = true;
    float length = 0;
    std::vector<CourseWaypoint> waypoints;
};

/// Reads a course from a parsed document; `source` names it in error messages.
std::optional<CourseData> CourseFromData(const DataNode& root, const std::string& source, std::string* error);
/// Parses course JSON text; `source` names it in error messages.
std::optional<CourseData> ParseCourse(const std::string& text, const std::string& source, std::string* error);
/// Reads and parses a course file.
std::optional<CourseData> LoadCourseFile(const std::string& path, std::string* error);
/// Reads content/<relative> (for example "courses/Island.json").
std::optional<CourseData> LoadCourseContent(const std::string& relative, std::string* error);

} // namespace Skerrow
