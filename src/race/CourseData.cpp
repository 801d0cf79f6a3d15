/*
 * Turns course JSON into a CourseData, or into nothing plus an error message. File and content
 * loads go through ReadDataFile, text goes through ParseCourse, and both paths meet in
 * CourseFromData, which checks the top-level fields and then has ReadWaypoint check each waypoint
 * in list order. One DataReader is passed along to hold the error, and the first failure ends the
 * load.
 */
#include "race/CourseData.h"

#include <cmath>

#include "platform/scene/DataFile.h"
#include "platform/scene/Resources.h"

namespace Skerrow {

namespace {

// Course values stay well inside what a float carries exactly enough for metres.
constexpr double kLimit = 1e7;

// Fills wp field by field, so a false return can leave it half written; the caller then drops the
// whole course.
bool ReadWaypoint(DataReader& r, const DataNode& n, int position, CourseWaypoint& wp) {
    const std::string at = "waypoints[" + std::to_string(position) + "]";
    if (!r.Expect(n, at, DataNode::Type::Object)) return false;

    float p[3];
    if (!r.Vector(n["position"], at + ".position", p, 3, kLimit)) return false;
    wp.point = {p[0], p[1], p[2]};

    if (!r.Number(n["width"], at + ".width", wp.width, kLimit)) return false;
    if (wp.width <= 0) return r.Fail(at + ".width", "must be greater than 0");

    // The gate's heading in degrees about +y, or a quaternion [x, y, z, w].
    const DataNode& rot = n["rotation"];
    if (rot.IsNumber()) {
        float heading = 0;
        if (!r.Number(rot, at + ".rotation", heading, kLimit)) return false;
        wp.rotation = Quat::Euler(0, heading, 0);
    } else if (rot.IsArray()) {
        float q[4];
        if (!r.Vector(rot, at + ".rotation", q, 4, kLimit)) return false;
        // Authored quaternions need not have unit length: [0, 2, 0, 2] has length 2.83 and becomes
        // [0, 0.707, 0, 0.707].
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Caught before the division, which a length near zero would turn into infinities or NaN.
        if (len < 1e-6f) return r.Fail(at + ".rotation", "is not a rotation (zero quaternion)");
        wp.rotation = {q[0] / len, q[1] / len, q[2] / len, q[3] / len};
    } else {
        return r.Fail(at + ".rotation", rot.IsNull()
                                            ? "is missing"
                                            : "must be a heading in degrees or a quaternion [x, y, z, w]");
    }

    // The index is the authored sequence number: it must match the waypoint's place in the file,
    // since the reset placement compares indices of neighbouring waypoints.
    const DataNode& index = n["index"];
    if (!r.Expect(index, at + ".index", DataNode::Type::Number)) return false;
    // At place 3, an index of 2 or 3.5 fails. The fallback -1 can't match, since places start at
    // 0.
    if (!index.IsWholeNumber() || index.AsNumber(-1) != position)
        return r.Fail(at + ".index", "must be " + std::to_string(position) + ", its place in the list");
    wp.index = position;

    if (!r.Expect(n["checkpoint"], at + ".checkpoint", DataNode::Type::Bool)) return false;
    wp.isCheckpoint = n["checkpoint"].AsBool(false);
    return true;
}

} // namespace

std::optional<CourseData> CourseFromData(const DataNode& root, const std::string& source,
                                         std::string* error) {
    DataReader r(source);
    // Shared failure exit: copies the reader's message out if the caller wants it and returns no
    // course.
    auto done = [&]() -> std::optional<CourseData> {
        if (error) *error = r.error();
        return std::nullopt;
    };
    if (!root.IsObject()) {
        if (error) *error = source + ": a course must be a JSON object";
        return std::nullopt;
    }

    CourseData course;
    const DataNode& name = root["name"];
    // The name is optional and becomes empty when absent, but a present name must be a string.
    // Loop, length and waypoints are required, whatever defaults CourseData has.
    if (!name.IsNull() && !r.Expect(name, "name", DataNode::Type::String)) return done();
    course.name = name.AsString("");
    if (!r.Expect(root["loop"], "loop", DataNode::Type::Bool)) return done();
    course.loop = root["loop"].AsBool(true);
    if (!r.Number(root["length"], "length", course.length, kLimit)) return done();
    if (course.length <= 0) {
        r.Fail("length", "must be greater than 0");
        return done();
    }

    const DataNode& wps = root["waypoints"];
    if (!r.Expect(wps, "waypoints", DataNode::Type::Array)) return done();
    if (wps.size() < 2) {
        r.Fail("waypoints", "must hold at least two waypoints");
        return done();
    }
    // Sized up front so that waypoint i is read straight into slot i, which keeps list place and
    // index equal.
    course.waypoints.resize(wps.size());
    for (size_t i = 0; i < wps.size(); ++i)
        if (!ReadWaypoint(r, wps[i], static_cast<int>(i), course.waypoints[i])) return done();
    return course;
}

std::optional<CourseData> ParseCourse(const std::string& text, const std::string& source,
                                      std::string* error) {
    std::string parseError;
    const auto root = DataNode::Parse(text, &parseError);
    if (!root) {
        // The parser's message lacks the source name, so it is added here; CourseFromData gives
        // its reader the source instead.
        if (error) *error = source + ": " + parseError;
        return std::nullopt;
    }
    return CourseFromData(*root, source, error);
}

std::optional<CourseData> LoadCourseFile(const std::string& path, std::string* error) {
    const auto root = ReadDataFile(path, error);
    if (!root) return std::nullopt;
    return CourseFromData(*root, path, error);
}

std::optional<CourseData> LoadCourseContent(const std::string& relative, std::string* error) {
    return LoadCourseFile(Resources::ContentPath(relative).string(), error);
}

} // namespace Skerrow
