/*
 * Checks which camera is live as the camera manager and the replay camera react to calls, keys,
 * taps and the race roster. A hand-built level supplies runtime, cameras and boats; a test changes
 * something, runs frames of a sixtieth of a second, then reads the live camera's name or the
 * manager's state. The roster is static, so a level fills it when built and clears it when it
 * goes. Two tests measure over many frames instead: how often the replay camera changes boat, and
 * how close a storm sea comes to the race camera.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/CameraRig.h"

#include "cameras/CameraManager.h"
#include "cameras/LevelCameras.h"
#include "cameras/ReplayCamera.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/Ui.h"
#include "platform/vcam/CameraBrain.h"
#include "platform/vcam/ClearShot.h"
#include "platform/vcam/TimelineDirector.h"
#include "platform/vcam/VirtualCamera.h"
#include "race/Boat.h"
#include "race/RaceManager.h"
#include "race/RaceViews.h"
#include "water/GerstnerKernel.h"
#include "water/Water.h"
#include "water/WaterResources.h"
#include "water/data/WaterSettingsData.h"
#include "water/data/WaterSurfaceData.h"

using namespace Skerrow;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void ResetRace() {
    RaceManager::RaceData.reset();
    RaceManager::RaceStarted = false;
    RaceManager::RaceTime = 0;
}

/// A level's cameras by hand: three static cameras, race, drone, replay shots and a fly-through,
/// a main camera with a brain, and a roster of boats as plain objects.
struct Level {
    // First member, so destroyed last; the pointers below refer to objects created in it and own
    // nothing.
    Runtime rt;
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
    CameraManager* manager = nullptr;
    ReplayCamera* replay = nullptr;
    ClearShot* group = nullptr;
    TimelineDirector* director = nullptr;
    std::vector<GameObject*> boats;

    explicit Level(int boatCount = 4) {
        rt.System<InputSystem>();
        GameObject& main = rt.CreateObject("Main Camera");
        camera = &main.AddComponent<Camera>();
        brain = &main.AddComponent<CameraBrain>();
        // A cut of zero length makes a newly chosen camera live at once, so Live() gives a settled
        // name after a single frame, with no blend between two cameras.
        brain->defaultBlend = {CameraBlend::Style::Cut, 0};
        RaceManager::RaceData = std::make_shared<RaceManager::Race>();
        for (int i = 0; i < boatCount; ++i) {
            GameObject& b = rt.CreateObject("Boat" + std::to_string(i));
            b.transform().SetPosition({20.0f * static_cast<float>(i), 0, 0});
            boats.push_back(&b);
            BoatData d;
            d.boatName = "Boat" + std::to_string(i);
            // Only the name and the object are filled in. Tests that need a Boat component add it
            // and enter it in the roster themselves.
            d.BoatObject = &b;
            RaceManager::RaceData->boats.push_back(d);
        }
        GameObject& m = rt.CreateObject("CameraManager");
        // Kept inactive until the end of the constructor, so that the manager first becomes active
        // with its cameras, replay group and director already assigned.
        m.SetActive(false);
        manager = &m.AddComponent<CameraManager>();
        for (const char* name : {"StaticCamPier", "StaticCamBay", "StaticCamHill"})
            manager->_cutsceneCameras.push_back(&Shot(name, 5));
        manager->_raceCamera = &Shot("RaceCamera", 10);
        manager->_droneCamera = &Shot("DroneCamera", 5);
        GameObject& g = rt.CreateObject("ReplayShots");
        // Switched off for the same reason: clearShot is set before ReplayCamera becomes active.
        // The four shots are added as children afterwards.
        g.SetActive(false);
        group = &g.AddComponent<ClearShot>();
        group->priority = 5;
        group->minDuration = 0.5f;
        replay = &g.AddComponent<ReplayCamera>();
        replay->clearShot = group;
        g.SetActive(true);
        for (int i = 0; i < 4; ++i)
            Shot("Replay" + std::to_string(i), 10, &g.transform())
                .transform()
                .SetPosition({15.0f * static_cast<float>(i), 4, -25});
        manager->_replayShots = group;
        GameObject& intro = rt.CreateObject("IntroCameras");
        director = &intro.AddComponent<TimelineDirector>(false);
        director->duration = 2;
        manager->_cutsceneDirector = director;
        m.SetActive(true);
    }
    // The body of a destructor runs before the members are destroyed, so the roster, with its raw
    // pointers to boats, is dropped while the runtime and its objects still exist.
    ~Level() { ResetRace(); }

    VirtualCamera& Shot(const std::string& name, int priority, Transform* parent = nullptr) {
        return Test::MakeShot(rt, name, {}, priority, parent);
    }
    std::string Live() const { return Test::LiveName(*brain); }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i)
            rt.Frame(kFrame);
    }
    // Takes two frames, one with the key down and one after its release. A failed ASSERT leaves
    // only this helper, and the calling test carries on.
    void Press(Key k) {
        ASSERT_TRUE(InputSystem::PushKey(k, true));
        Frames();
        ASSERT_TRUE(InputSystem::PushKey(k, false));
        Frames();
    }
};

} // namespace

TEST(CameraManager, StaticCamerasWrapBothWaysAndShowTheirLabel) {
    Level l;
    l.manager->StaticCams();
    l.Frames();
    EXPECT_EQ(l.Live(), "StaticCamPier");
    struct Step {
        bool next;
        int index;
        const char* live;
        const char* label;
    };
    // From 0: back wraps to the last, forward from the last wraps to 0.
    for (const Step& s : std::vector<Step>{{false, 2, "StaticCamHill", "Hill"},
                                           {true, 0, "StaticCamPier", "Pier"},
                                           {true, 1, "StaticCamBay", "Bay"},
                                           {true, 2, "StaticCamHill", "Hill"},
                                           {true, 0, "StaticCamPier", "Pier"}}) {
        s.next ? l.manager->NextStaticCam() : l.manager->PrevStaticCam();
        l.Frames();
        EXPECT_EQ(l.manager->_curStaticCam, s.index);
        EXPECT_EQ(l.Live(), s.live);
        EXPECT_EQ(l.manager->staticCamLabel(), s.label);
        EXPECT_EQ(l.manager->_camModes, CameraManager::CameraModes::Static);
    }
    EXPECT_EQ(CameraManager::StaticCamLabel("StaticCamBay"), "Bay"); // 12 characters: the last 3
    // The prefix StaticCam has 9 characters, which leaves 12 - 9 = 3 for Bay above. These 6
    // characters are fewer than the prefix and must give an empty label.
    EXPECT_EQ(CameraManager::StaticCamLabel("Static"), "");
}

TEST(CameraManager, KeysSwitchModesAndSpaceAlternatesFlyThroughAndStaticCameras) {
    Level l;
    l.manager->RaceCam();
    l.Press(Key::LeftArrow); // the next static camera (1), while the race camera stays live
    EXPECT_EQ(l.Live(), "RaceCamera");
    EXPECT_EQ(l.manager->_curStaticCam, 1);

    l.Press(Key::Space);
    EXPECT_EQ(l.manager->_camModes, CameraManager::CameraModes::Cutscene);
    EXPECT_TRUE(l.director->playing());
    // The second press leads to Static and not back to Race, the mode before the fly-through, and
    // shows index 1, chosen while the race camera was live.
    l.Press(Key::Space);
    EXPECT_EQ(l.manager->_camModes, CameraManager::CameraModes::Static);
    EXPECT_FALSE(l.director->playing());
    EXPECT_EQ(l.Live(), "StaticCamBay") << "the static camera chosen before is not the live one";

    // C cycles race, drone, static, replay.
    std::vector<std::string> seen;
    // The cycle goes on from Static, the mode the last Space left, so replay comes first. The
    // fourth press is back at the static cameras, still at index 1.
    for (int i = 0; i < 4; ++i) {
        l.Press(Key::C);
        seen.push_back(l.Live());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ReplayShots", "RaceCamera", "DroneCamera", "StaticCamBay"}));

    // A fly-through that plays to its end hands over to the race camera.
    l.manager->PlayCutscene();
    l.Frames(3 * 60);
    EXPECT_EQ(l.manager->_camModes, CameraManager::CameraModes::Race);
    EXPECT_EQ(l.Live(), "RaceCamera");

    // While the player steers with them, Space and the arrows leave the cameras alone.
    GameObject& hull = l.rt.CreateObject("hull");
    hull.SetActive(false);
    BoatData& player = RaceManager::RaceData->boats[0];
    player.human = true;
    player.Boat = &hull.AddComponent<Boat>();
    // A human entry whose Boat has not completed the match keeps these keys from the cameras.
    // LeftArrow would otherwise have moved the static index from 1 to 2.
    l.Press(Key::Space);
    l.Press(Key::LeftArrow);
    EXPECT_EQ(l.manager->_camModes, CameraManager::CameraModes::Race);
    EXPECT_EQ(l.manager->_curStaticCam, 1);
    player.Boat->MatchComplete = true;
    l.Press(Key::Space);
    EXPECT_EQ(l.manager->_camModes, CameraManager::CameraModes::Cutscene);
}

TEST(CameraManager, ADoubleTapTogglesTheInterfaceATripleTapDoesNot) {
    Level l;
    // This object has no Canvas, so hiding it shows in activeSelf; the HUD test below adds a
    // Canvas and expects the object to stay active.
    GameObject& ui = l.rt.CreateObject("UI");
    l.manager->UI = &ui;
    auto taps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(InputSystem::PushFinger(FingerAction::Down, 1, {0.5f, 0.5f}));
            l.Frames();
            ASSERT_TRUE(InputSystem::PushFinger(FingerAction::Up, 1, {0.5f, 0.5f}));
            l.Frames();
        }
        l.Frames(60); // the run of taps ends
    };
    taps(2);
    EXPECT_FALSE(ui.activeSelf());
    taps(1);
    EXPECT_FALSE(ui.activeSelf());
    taps(2);
    EXPECT_TRUE(ui.activeSelf());
    // Three taps: the second toggles, the third does not, so the interface ends up toggled once.
    taps(3);
    EXPECT_FALSE(ui.activeSelf());
    l.Press(Key::H);
    EXPECT_TRUE(ui.activeSelf());
}

// A display that only records whether it is shown.
struct ShownDisplay : RaceDisplay {
    bool shown = true, results = false;
    bool resultsShown() const override { return results; }
    void Setup(int) override {}
    void MatchEnd() override {}
    void UpdatePlaceCounter(int) override {}
    void UpdateSpeed(float) override {}
    void UpdateLapCounter(int) override {}
    void UpdateCheckPoint(int) override {}
    void SetShown(bool s) override { shown = s; }
};

TEST(CameraManager, HHidesTheRaceHudWithTheLabelsWithoutSwitchingThemOffUntilResultsComeUp) {
    // Declared before the level, so they outlive the Boat whose RaceUi points at them.
    ShownDisplay hud, later;
    Level l;
    GameObject& labels = l.rt.CreateObject("CameraCanvas");
    labels.AddComponent<RectTransform>();
    Canvas& canvas = labels.AddComponent<Canvas>();
    l.manager->UI = &labels;
    Boat& boat = l.boats[0]->AddComponent<Boat>();
    RaceManager::RaceData->boats[0].Boat = &boat;
    boat.RaceUi = &hud;
    l.Press(Key::H);
    EXPECT_FALSE(l.manager->interfaceShown());
    EXPECT_FALSE(hud.shown);
    EXPECT_FALSE(canvas.visible);
    EXPECT_TRUE(labels.activeSelf()) << "switched off, the labels' updates would stop";
    // A HUD that arrives while the interface is hidden stays hidden.
    boat.RaceUi = &later;
    // No key is pressed here, so one ordinary frame must pass the hidden state on to the new
    // display.
    l.Frames();
    EXPECT_FALSE(later.shown);
    l.Press(Key::H);
    EXPECT_TRUE(later.shown);
    EXPECT_TRUE(canvas.visible);
    // Results that come up while it is hidden are shown; H may hide them again after.
    l.Press(Key::H);
    later.results = true;
    l.Frames();
    EXPECT_TRUE(later.shown);
    EXPECT_TRUE(canvas.visible);
    EXPECT_TRUE(l.manager->interfaceShown());
    l.Press(Key::H);
    // Results are still up, but they bring the interface back only when they appear. Were that
    // repeated on each frame, it would be shown again within these three.
    l.Frames(3);
    EXPECT_FALSE(later.shown);
    boat.RaceUi = nullptr;
}

TEST(ReplayCamera, SetTargetOutsideTheRosterFails) {
    Level l(2);
    // Two boats give the valid indices 0 and 1, so these are the nearest values past each end.
    EXPECT_THROW(l.replay->SetTarget(2), std::out_of_range);
    EXPECT_THROW(l.replay->SetTarget(-1), std::out_of_range);
    l.replay->SetTarget(1);
    EXPECT_EQ(l.group->lookAt, &l.boats[1]->transform());
    EXPECT_EQ(l.group->priority, 100);
}

TEST(ReplayCamera, TheFollowedBoatChangesOnlyAtACutAndThenHalfTheTime) {
    Level l;
    Random::InitState(42);
    // Snapshot of the shared generator, compared again after the redraws at the end: the replay
    // camera has to draw from a source of its own so that watching a race does not alter it.
    const Random::State game = Random::GetState();
    l.replay->EnableSpectatorMode();
    l.Frames(2); // the group's first shot is seen as a cut too
    EXPECT_EQ(l.Live(), "ReplayShots");
    EXPECT_EQ(Random::GetState(), game) << "the spectator camera drew from the race's generator";

    // Without cuts the boat stays.
    l.group->minDuration = 1e9f;
    const int focused = l.replay->focusedIndex();
    l.Frames(600);
    EXPECT_EQ(l.replay->focusedIndex(), focused);

    // Cuts forced by switching the live shot off: a redraw half the time, which picks one of
    // four boats, so the boat changes at 3/8 of the cuts.
    l.group->minDuration = 0;
    int cuts = 0, changes = 0;
    for (int k = 0; k < 800; ++k) {
        VirtualCamera* live = l.group->LiveChild();
        const int before = l.replay->focusedIndex();
        // With its live shot off, the group has to pick another on the next frame. Switching it on
        // again gives later rounds all four shots to choose from.
        live->SetEnabled(false);
        l.Frames();
        live->SetEnabled(true);
        l.Frames();
        if (l.group->LiveChild() == live) continue; // back to the same shot: no cut seen
        ++cuts;
        changes += l.replay->focusedIndex() != before;
    }
    // Also keeps the share meaningful: with 400 cuts its standard deviation is about sqrt(0.375 *
    // 0.625 / 400) = 0.024, so the tolerance of 0.06 is about two and a half of these.
    ASSERT_GT(cuts, 400);
    const float share = static_cast<float>(changes) / static_cast<float>(cuts);
    EXPECT_NEAR(share, 0.375f, 0.06f);
    EXPECT_EQ(Random::GetState(), game);
}

TEST(LevelCameras, TheRaceCameraStaysAboveAStormSea) {
    Log::SetQuiet(true);
    {
        Level l(1);
        auto surface = std::make_shared<WaterSystem::Data::WaterSurfaceData>();
        surface->_customWaves = true;
        surface->_waves = {{3.5f, 20, 38, {}, false}, {2.0f, 75, 22, {}, false}, {1.2f, 140, 12, {}, false}};
        l.rt.CreateObject("Water").AddComponent<WaterSystem::Water>(
            surface, std::make_shared<WaterSystem::Data::WaterSettingsData>(),
            std::make_shared<WaterSystem::WaterResources>());
        GameObject& rigObject = l.rt.CreateObject("Cameras");
        rigObject.SetActive(false);
        LevelCameraRig& rig = rigObject.AddComponent<LevelCameraRig>();
        rigObject.SetActive(true);
        (void)rig;
        // A camera skimming the mean sea level, on a boat that does not ride the waves.
        auto* race = dynamic_cast<VirtualCamera*>(l.manager->_raceCamera);
        race->follow = &l.boats[0]->transform();
        // The boat stays at height 0, so this asks for a camera at 0.3 m. Water above the mean
        // level would then leave less than the 0.3 m gap demanded at the end, unless the camera is
        // lifted.
        race->followOffset = {0, 0.3f, -8};
        l.manager->RaceCam();
        const auto waves = WaterSystem::Water::Instance()->Waves();
        ASSERT_EQ(waves.size(), 3u);
        std::vector<WaterSystem::Kernel::PreparedWave> prepared(waves.size());
        float lowestGap = INFINITY;
        for (int f = 0; f < 600; ++f) {
            // A step of 0.3 and 0.1 m per frame is 18 and 6 m/s, and 600 frames carry the boat
            // about 180 m along x.
            l.boats[0]->transform().SetPosition(
                {static_cast<float>(f) * 0.3f, 0, static_cast<float>(f) * 0.1f});
            l.Frames();
            // The true surface under the camera: a dense search of displaced points around it.
            const Vec3 cam = l.camera->transform().position();
            const auto set = WaterSystem::Kernel::Prepare(waves, l.rt.time(), prepared.data());
            float surfaceY = -INFINITY;
            // Gerstner waves push water sideways as well as up, so the point now under the camera
            // started somewhere else. The grid tries 41 by 41 starting points, 0.25 m apart and up
            // to 5 m away on each axis, and keeps the highest that lands within 0.2 m on both.
            for (int i = -20; i <= 20; ++i)
                for (int j = -20; j <= 20; ++j) {
                    const Vec3 p{cam.x + static_cast<float>(i) * 0.25f, 0,
                                 cam.z + static_cast<float>(j) * 0.25f};
                    Vec3 d, n;
                    WaterSystem::Kernel::Evaluate(set, &p, &d, &n, 1);
                    if (std::abs(p.x + d.x - cam.x) < 0.2f && std::abs(p.z + d.z - cam.z) < 0.2f)
                        surfaceY = std::max(surfaceY, d.y);
                }
            // Fails if no grid point landed under the camera. Otherwise surfaceY would still be
            // minus infinity, the gap infinite, and the frame would pass unmeasured.
            ASSERT_TRUE(std::isfinite(surfaceY));
            lowestGap = std::min(lowestGap, cam.y - surfaceY);
        }
        EXPECT_GT(lowestGap, 0.3f) << "the camera went under the waves";
    }
}
