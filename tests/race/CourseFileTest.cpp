// Course files: the shipped Island course, and malformed files failing with a useful message.
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "app/Runner.h"
#include "platform/scene/Resources.h"
#include "race/CourseData.h"
#include "race/WaypointGroup.h"
#include "scenery/IslandTerrain.h"

using namespace Skerrow;

TEST(CourseFile, IslandLoadsRunsRoundTheIslandAndStoresItsTrueLength) {
    std::string error;
    const auto course = LoadCourseContent("courses/Island.json", &error);
    ASSERT_TRUE(course) << error;
    EXPECT_TRUE(course->loop);
    ASSERT_GE(course->waypoints.size(), 8u);

    WaypointGroup track;
    track.SetCourse(*course);
    // The length in the file is stored by hand or by tool, not derived on loading, so it is
    // compared with the one computed from the waypoints.
    EXPECT_NEAR(track.CalculateTrackDistance(), course->length, 0.01f);
    EXPECT_FLOAT_EQ(track.length, course->length);

    // Every gate keeps the water clear of an island about 300 m across, and the course goes
    // once round it: the bearing from the island's centre turns through a full circle.
    int checkpoints = 0;
    float turned = 0;
    for (size_t i = 0; i < course->waypoints.size(); ++i) {
        const CourseWaypoint& wp = course->waypoints[i];
        // The modulo pairs the last waypoint with the first, so the closing leg is checked too.
        const CourseWaypoint& next = course->waypoints[(i + 1) % course->waypoints.size()];
        // The width is measured from the centre of the gate to one side, so this is the nearest
        // the gate can come to the island's centre whichever way it is turned. An island 300 m
        // across reaches about 150 m out.
        EXPECT_GT(std::hypot(wp.point.x, wp.point.z) - wp.width, 160.0f) << i;
        float d = std::atan2(next.point.x, next.point.z) - std::atan2(wp.point.x, wp.point.z);
        // A bearing jumps by a full turn where it passes from +180 to -180 degrees. Going from 170
        // to -170 gives a raw difference of -340; adding 360 restores the real step of 20.
        if (d > 3.14159f) d -= 2 * 3.14159265f;
        if (d < -3.14159f) d += 2 * 3.14159265f;
        turned += d;
        checkpoints += wp.isCheckpoint;
        // The gate faces roughly towards the next waypoint.
        const Vec3 towards = (next.point - wp.point).Normalized();
        // A dot product of 0.7 allows the gate to be turned up to about 45 degrees from the leg
        // that follows.
        EXPECT_GT(Vec3::Dot(wp.rotation * Vec3::Forward(), towards), 0.7f) << i;
    }
    // Either direction round is accepted. A loop that left the island outside would add up to
    // zero, and one that circled it twice to two full turns.
    EXPECT_NEAR(std::abs(turned), 2 * 3.14159265f, 1e-3f);
    EXPECT_GE(checkpoints, 2);
    EXPECT_FALSE(course->waypoints[0].isCheckpoint); // the start counts on its own
}

TEST(CourseFile, MalformedCoursesNameTheFileAndTheField) {
    const std::string wp0 =
        R"({"index": 0, "position": [0, 0, 0], "width": 10, "rotation": 90, "checkpoint": false})";
    const std::string wp1 =
        R"({"index": 1, "position": [50, 0, 0], "width": 10, "rotation": 0, "checkpoint": true})";
    // Builds a two-waypoint course from the opening fields and the second waypoint. The head must
    // end in a comma, since the waypoints follow it directly.
    auto course = [&](const std::string& head, const std::string& second) {
        return "{" + head + R"("waypoints": [)" + wp0 + "," + second + "]}";
    };
    const std::string head = R"("loop": true, "length": 100, )";
    // Returns the valid second waypoint with one piece of text replaced. The text must occur in
    // wp1 exactly as written: if find fails, replace throws std::out_of_range and the test stops.
    auto second = [&](const std::string& from, const std::string& to) {
        std::string s = wp1;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Each entry breaks one thing in an otherwise valid course, so the message can only be about
    // that. The value 1e300 is a valid JSON number but too large for a float, and a quaternion of
    // four zeros has no length to normalise by.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"loop\": true, ", "not valid JSON"},
        {"[1, 2]", "must be a JSON object"},
        {course(R"("length": 100, )", wp1), "'loop' is missing"},
        {course(R"("loop": "yes", "length": 100, )", wp1), "'loop' must be true or false"},
        {course(R"("loop": true, )", wp1), "'length' is missing"},
        {course(R"("loop": true, "length": -4, )", wp1), "'length' must be greater than 0"},
        {R"({"loop": true, "length": 100})", "'waypoints' is missing"},
        {R"({"loop": true, "length": 100, "waypoints": [)" + wp0 + "]}",
         "'waypoints' must hold at least two"},
        {course(head, second(R"("width": 10, )", "")), "'waypoints[1].width' is missing"},
        {course(head, second(R"("width": 10)", R"("width": 0)")),
         "'waypoints[1].width' must be greater than 0"},
        {course(head, second("[50, 0, 0]", "[50, 0]")), "'waypoints[1].position' must hold 3 numbers"},
        {course(head, second("[50, 0, 0]", "[50, \"x\", 0]")), "'waypoints[1].position[1]' must be a number"},
        {course(head, second("[50, 0, 0]", "[1e300, 0, 0]")), "'waypoints[1].position[0]' is out of range"},
        {course(head, second(R"("rotation": 0)", R"("rotation": [0, 0, 0, 0])")),
         "'waypoints[1].rotation' is not a rotation"},
        {course(head, second(R"("rotation": 0)", R"("rotation": "north")")),
         "'waypoints[1].rotation' must be a heading"},
        {course(head, second(R"("index": 1)", R"("index": 3)")), "'waypoints[1].index' must be 1"},
        {course(head, second(R"("index": 1)", R"("index": 1.5)")), "'waypoints[1].index' must be 1"},
        {course(head, second(R"("checkpoint": true)", R"("checkpoint": 1)")),
         "'waypoints[1].checkpoint' must be true or false"},
        {course(head, "7"), "'waypoints[1]' must be an object"},
    };
    for (const auto& [text, problem] : cases) {
        std::string error;
        EXPECT_FALSE(ParseCourse(text, "courses/Broken.json", &error)) << text;
        // Finding the prefix at position 0 means the message starts with the file's name; the
        // problem itself may stand anywhere after it.
        EXPECT_EQ(error.rfind("courses/Broken.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(problem), std::string::npos) << "wanted: " << problem << "\n got: " << error;
    }

    // A quaternion rotation is accepted and normalised.
    std::string error;
    const auto ok = ParseCourse(course(head, second(R"("rotation": 0)", R"("rotation": [0, 2, 0, 0])")),
                                "q.json", &error);
    ASSERT_TRUE(ok) << error;
    // The quaternion has length 2. Normalised it is a half turn that carries +z to -z, so a z near
    // -1 shows both that it was accepted and that it was scaled to unit length.
    const Vec3 f = ok->waypoints[1].rotation * Vec3::Forward();
    EXPECT_NEAR(f.z, -1, 1e-5f);
}

TEST(CourseFile, LengthCommandPrintsTheComputedLengthAndFailsOnABadFile) {
    EXPECT_EQ(App::PrintCourseLength("/no/such/course.json"), 1);
    std::string error;
    EXPECT_FALSE(LoadCourseFile("/no/such/course.json", &error));
    EXPECT_NE(error.find("/no/such/course.json"), std::string::npos);
    // Capture is switched on just for the call, so the text holds the command's own output.
    testing::internal::CaptureStdout();
    const int rc = App::PrintCourseLength(Resources::ContentPath("courses/Island.json").string());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    const auto course = LoadCourseContent("courses/Island.json", &error);
    ASSERT_TRUE(course);
    // stof reads the number at the start of the output and ignores whatever follows it.
    EXPECT_NEAR(std::stof(out), course->length, 0.01f);
}

TEST(CourseFile, IslandCourseStaysInOpenWaterAroundTheIslandTerrain) {
    std::string error;
    const auto course = LoadCourseContent("courses/Island.json", &error);
    ASSERT_TRUE(course) << error;
    // Generated with default settings, so the course is checked against the default island.
    const IslandTerrain island = IslandTerrain::Generate({});
    // Sample every gate across its full width and every leg between gates: a boat anywhere on
    // the course has at least 2 m of water under it.
    float shallowest = 1e9f;
    const size_t n = course->waypoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CourseWaypoint& a = course->waypoints[i];
        const CourseWaypoint& b = course->waypoints[(i + 1) % n];
        const Vec3 across = a.rotation * Vec3::Right();
        // Nine samples from one end of the gate, at -1, to the other, at +1.
        for (float u = -1; u <= 1.001f; u += 0.25f) {
            const Vec3 p = a.point + across * (u * a.width);
            // Water level is height 0, so the negated ground height is the depth: ground at -6
            // means 6 m of water, and land gives a negative depth that fails the check.
            shallowest = std::min(shallowest, -island.HeightAt(p.x, p.z));
        }
        // Adding 0.05 twenty times may end slightly above 1; the bound of 1.001 keeps the sample
        // at the far gate.
        for (float t = 0; t <= 1.001f; t += 0.05f) {
            const Vec3 p = Vec3::Lerp(a.point, b.point, t);
            shallowest = std::min(shallowest, -island.HeightAt(p.x, p.z));
        }
    }
    EXPECT_GT(shallowest, 2.0f);
}
