/*
 * Builds a level's cameras from JSON held in memory and follows the result to three places: the
 * warnings in the log, the objects handed back by the builder, and the camera the brain picks once
 * frames run. The look-at target has to exist before the build, because entries are resolved
 * against the objects in the runtime at that point. A second build from a path with no file checks
 * that a race camera is still made.
 */
#include <gtest/gtest.h>

#include <string>

#include "cameras/CameraManager.h"
#include "cameras/LevelCameras.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/scene/DataFile.h"
#include "platform/vcam/CameraBrain.h"
#include "platform/vcam/CameraTrack.h"
#include "platform/vcam/ClearShot.h"
#include "platform/vcam/TimelineDirector.h"
#include "platform/vcam/VirtualCamera.h"

using namespace Skerrow;

namespace {

// Counts log entries, not occurrences: an entry that holds the name twice adds one. The match is a
// plain substring, so a name contained in another entry's name would be counted as well.
int WarningsNaming(const std::string& name) {
    int n = 0;
    for (const Log::Entry& e : Log::Entries())
        n += e.level == Log::Level::Warning && e.text.find(name) != std::string::npos;
    return n;
}

} // namespace

// Shots, static cameras and fly-through clips whose targets are missing are left out with one
// warning each naming them; the race camera is built and goes live.
TEST(LevelCameras, EntriesWithMissingTargetsAreLeftOutAndTheRaceCameraStays) {
    Log::SetQuiet(true);
    Log::Clear();
    Runtime rt;
    GameObject& main = rt.CreateObject("Main Camera");
    main.AddComponent<Camera>();
    CameraBrain& brain = main.AddComponent<CameraBrain>();
    rt.CreateObject("Lighthouse").transform().SetPosition({5, 20, 5});
    // Of the lookAt names below, Lighthouse alone has an object. The follow target "player" has
    // none either, yet the race camera is still expected.
    const auto doc = DataNode::Parse(R"({
        "race": {"name": "RaceCamera", "follow": "player", "offset": [0, 3, -8]},
        "static": [
            {"name": "StaticCamLighthouse", "position": [0, 10, 0], "lookAt": "Lighthouse"},
            {"name": "StaticCamNowhere", "position": [0, 10, 0], "lookAt": "Atlantis"},
            {"name": "Short", "position": [0, 10, 0]},
            {"name": "StaticCamFloating"}
        ],
        "replay": {"name": "ReplayShots", "shots": [
            {"name": "ReplayGhost", "position": [1, 2, 3], "lookAt": "Ghost"}
        ]},
        "intro": {"name": "IntroCameras", "clips": [
            {"name": "IntroLost", "duration": 3, "path": [[0, 50, 0], [50, 50, 0]], "lookAt": "Nobody"}
        ]}
    })");
    ASSERT_TRUE(doc);
    const auto built = Cameras::BuildLevelCameras(rt, rt.activeScene(), *doc);
    ASSERT_NE(built.manager, nullptr);
    for (const char* name :
         {"StaticCamNowhere", "Short", "StaticCamFloating", "ReplayGhost", "ReplayShots", "IntroLost"})
        EXPECT_EQ(WarningsNaming(name), 1) << name;
    // Four static entries go in and one comes out. The size is asserted first because the next
    // line indexes element 0.
    ASSERT_EQ(built.manager->_cutsceneCameras.size(), 1u);
    EXPECT_EQ(built.manager->_cutsceneCameras[0]->lookAt, &rt.Find("Lighthouse")->transform());
    ASSERT_NE(built.intro, nullptr);
    // The intro object is still built when its one clip is dropped; its track is just empty.
    EXPECT_TRUE(built.intro->GetComponent<CameraTrack>()->clips.empty());

    for (int i = 0; i < 3; ++i)
        rt.Frame(1.0f / 60.0f);
    ASSERT_NE(brain.ActiveVirtualCamera(), nullptr);
    EXPECT_EQ(brain.ActiveVirtualCamera()->gameObject().name(), "RaceCamera");
    EXPECT_EQ(built.manager->_camModes, CameraManager::CameraModes::Race);

    // No file at all: still a race camera.
    Log::Clear();
    // A fresh runtime holds nothing from the build above, so the race camera found here can come
    // from this build alone.
    Runtime other;
    const auto bare = Cameras::BuildLevelCameras(other, other.activeScene(), "cameras/NoSuchLevel.json");
    ASSERT_NE(bare.manager, nullptr);
    EXPECT_NE(bare.manager->_raceCamera, nullptr);
}
