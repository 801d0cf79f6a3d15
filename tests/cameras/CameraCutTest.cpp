// The level's cameras (the shipped camera file, its damping included) on a boat that jumps: a
// reset onto the course, and the race being left while its level is still drawn.
#include <gtest/gtest.h>

#include <string>

#include "race/RaceSceneFixture.h"

#include "cameras/CameraManager.h"
#include "cameras/LevelCameras.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/vcam/CameraBrain.h"

using namespace Skerrow;
using Skerrow::Test::RaceScene;

namespace {

// A boat far off a 40 m course, watched by the level's cameras through a main camera.
struct Watched {
    RaceScene s{{2}, 3, {150, 0, 160}};
    Camera* camera = nullptr;
    CameraManager* manager = nullptr;

    Watched() {
        Log::SetQuiet(true);
        RaceManager::RaceData->boats[0].human = true; // the boat the race cameras follow
        GameObject& main = s.rt.CreateObject("Main Camera");
        main.SetTag("MainCamera");
        camera = &main.AddComponent<Camera>();
        main.AddComponent<CameraBrain>();
        Cameras::BuildOptions o;
        o.intro = o.label = false;
        manager = Cameras::BuildLevelCameras(s.rt, s.rt.activeScene(), "cameras/Island.json", o).manager;
    }
    void Settle() {
        for (int i = 0; i < 200; ++i)
            s.Frame();
    }
    /// Where the boat is on screen (x, y 0..1, z metres in front), and how far the camera is.
    Vec3 BoatOnScreen() const { return camera->WorldToViewportPoint(s.boatObject->transform().position()); }
    float Distance() const {
        return Vec3::Distance(camera->transform().position(), s.boatObject->transform().position());
    }
};

bool InView(const Vec3& v) {
    return v.z > 0 && v.x > 0.05f && v.x < 0.95f && v.y > 0.05f && v.y < 0.95f;
}

} // namespace

// A reset carries the boat some 130 m back onto the course in one step. The next frame already
// shows it where it landed, from each camera's usual distance, rather than the race and drone
// cameras chasing it there for a second while it is off screen.
TEST(CameraCut, AResetCutsTheCamerasToTheBoat) {
    for (const char* mode : {"race", "drone", "static"}) {
        SCOPED_TRACE(mode);
        Watched w;
        if (std::string(mode) == "race")
            w.manager->RaceCam();
        else if (std::string(mode) == "drone")
            w.manager->DroneCam();
        else
            w.manager->StaticCams();
        w.Settle();
        ASSERT_TRUE(InView(w.BoatOnScreen()));
        const float usual = w.Distance();
        const Vec3 before = w.s.rb->position();
        w.s.boat->ResetPosition();
        ASSERT_GT(Vec3::Distance(before, w.s.rb->position()), 100.0f);
        w.s.Frame();
        const Vec3 v = w.BoatOnScreen();
        EXPECT_TRUE(InView(v)) << "the boat is at " << v.x << ", " << v.y << " (" << v.z << " m ahead)";
        if (std::string(mode) != "static") {
            EXPECT_NEAR(w.Distance(), usual, 0.15f * usual);
        }
    }
}

// Leaving the race clears the roster a frame or more before the level unloads. The cameras stay
// on the boat they had until it goes, so those last frames show the race and not the level from
// the camera rig's own place (the middle of the island: a frame of grass or empty sky).
TEST(CameraCut, TheCamerasKeepTheirBoatWhileTheLevelOutlivesTheRace) {
    Watched w;
    w.manager->RaceCam();
    w.Settle();
    const float usual = w.Distance();
    RaceManager::RaceData->boats.clear();
    RaceManager::RaceData.reset();
    for (int i = 0; i < 3; ++i)
        w.s.Frame();
    EXPECT_TRUE(InView(w.BoatOnScreen()));
    EXPECT_NEAR(w.Distance(), usual, 0.05f * usual);
    // Once the boat goes the cameras let go of it (and nothing follows freed memory).
    w.s.rt.Destroy(*w.s.boatObject);
    EXPECT_NO_FATAL_FAILURE(w.s.Frame());
}
