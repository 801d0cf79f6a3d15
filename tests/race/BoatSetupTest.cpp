// The boat's set-up (controller, livery, camera layer), its camera, grid hold and reset, and the
// track's gates and markers.
#include <cmath>
#include <gtest/gtest.h>

#include "RaceSceneFixture.h"
#include "boats/AiController.h"
#include "boats/Engine.h"
#include "boats/HumanController.h"
#include "platform/core/Layers.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Assets.h"
#include "race/CheckpointMarker.h"
#include "race/CourseData.h"

using namespace Skerrow;
using Skerrow::Test::RaceScene;

namespace {
// Gives the direction a rotation faces, so headings can be compared by component or by angle
// rather than by quaternion, where q and -q mean the same turn.
Vec3 Forward(const Quat& q) {
    return q * Vec3::Forward();
}
// Hangs a renderer under the given parent. With withMaterial false the renderer is left without a
// material, which is the case the last part of the livery test needs.
MeshRenderer& AddRenderer(GameObject& parent, const char* name, bool withMaterial) {
    GameObject& go = parent.runtime().CreateObject(name);
    go.transform().SetParent(&parent.transform(), false);
    auto& r = go.AddComponent<MeshRenderer>();
    if (withMaterial) r.SetSharedMaterial(std::make_shared<Material>(nullptr, "hull"));
    return r;
}
} // namespace

TEST(BoatSetup, ControllerLiveryAndCameraLayer) {
    RaceScene s({2});
    GameObject& camObject = s.rt.CreateObject("followCam");
    camObject.transform().SetParent(&s.boatObject->transform(), false);
    // The camera has to be assigned before Setup, because Setup is what puts the camera's object
    // on the player's layer.
    s.boat->cam = &camObject.AddComponent<Camera>();
    MeshRenderer& hull = AddRenderer(*s.boatObject, "hull", true);
    MeshRenderer& motor = AddRenderer(*s.boatObject, "motor", true);
    s.boat->boatRenderer = &hull;
    s.boat->engineRenderer = &motor;
    // Holds on to the material as it was before Setup, to compare with the painted one afterwards.
    const auto shared = hull.sharedMaterial();

    const BoatLivery livery{ColorRGBA::FromBytes(200, 16, 46), ColorRGBA::FromBytes(244, 244, 240)};
    s.boat->Setup(2, true, livery);
    // Setup takes a player number counted from 1, while playerIndex counts from 0: player 2 has
    // index 1, but its layer name keeps the 2.
    EXPECT_EQ(s.boat->playerIndex(), 1);
    EXPECT_EQ(camObject.layer(), Layers::NameToLayer("Player2"));
    for (MeshRenderer* r : {&hull, &motor}) {
        EXPECT_EQ(r->material()->GetColor(Boat::LiveryPrimary), livery.primaryColor);
        EXPECT_EQ(r->material()->GetColor(Boat::LiveryTrim), livery.trimColor);
    }
    // Painting must go to each renderer's own material. If the shared one took the colour, every
    // boat drawn with it would change livery too.
    EXPECT_NE(shared->GetColor(Boat::LiveryPrimary), livery.primaryColor); // own instances only

    auto* human = dynamic_cast<HumanController*>(s.boat->controller());
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(human->controller, s.boat);
    // Asking for the kind of controller already in place must keep the same object, so the pointer
    // is compared and not just the type.
    s.boat->SetupController(true);
    EXPECT_EQ(s.boat->controller(), human);
    s.boat->SetupController(false);
    EXPECT_NE(dynamic_cast<AiController*>(s.boat->controller()), nullptr);
    // The boat refers to the new controller at once, but the old component stays on the object
    // until the frame ends. Counting the controllers before this frame would still find the old
    // one.
    s.Frame(); // the replaced controller goes at the end of the frame
    EXPECT_EQ(s.boatObject->GetComponent<HumanController>(), nullptr);
    EXPECT_EQ(s.boatObject->GetComponents<BaseController>().size(), 1u);

    // A random livery draws two palette colours, primary first.
    s.boat->ColorizeInvoke();
    // The draw is random, so the test can only ask that the result equals some palette entry, not
    // which one.
    const ColorRGBA painted = hull.material()->GetColor(Boat::LiveryPrimary);
    bool inPalette = false;
    for (int i = 0; i < ConstantData::PaletteSize(); ++i)
        inPalette |= ConstantData::GetPaletteColor(i) == painted;
    EXPECT_TRUE(inPalette);

    // Missing renderers or materials are skipped.
    s.boat->engineRenderer = nullptr;
    // Covers both gaps in one call: the engine renderer is null, and the boat renderer exists but
    // has no material.
    s.boat->boatRenderer = &AddRenderer(*s.boatObject, "bare", false);
    EXPECT_NO_THROW(s.boat->Colorize(livery));
}

TEST(BoatSetup, FollowCameraWidensWithSpeed) {
    RaceScene s({2});
    GameObject& camObject = s.rt.CreateObject("followCam");
    s.boat->cam = &camObject.AddComponent<Camera>();
    GameObject& motor = s.rt.CreateObject("motor");
    motor.transform().SetParent(&s.boatObject->transform(), false);
    Engine& engine = motor.AddComponent<Engine>();
    s.boat->engine = &engine;
    // (squared speed, settled field of view)
    for (auto [speed2, fov] : {std::pair{0.0f, 80.0f}, {100.0f, 90.0f}, {200.0f, 100.0f}, {900.0f, 100.0f}}) {
        // The table holds squared speeds, so the root gives the velocity to set: 900 becomes 30
        // m/s along z.
        s.rb->SetVelocity({0, 0, std::sqrt(speed2)}); // the engine measures it every physics step
        // The view eases towards its target over several frames and starts from where the previous
        // case left it. 300 frames of 1/60 s give it five seconds to settle.
        for (int i = 0; i < 300; ++i)
            s.rt.Frame(1.0f / 60);
        // The settled values fit 80 plus a tenth of the squared speed, capped at 100: 100 gives
        // 90, 200 gives 100, and 900 would give 170 but stays at 100.
        EXPECT_NEAR(s.boat->cam->fieldOfView, fov, 0.01f) << speed2;
    }
    EXPECT_NEAR(s.display.lastSpeed, 30.0f, 1e-4f); // metres per second from the squared speed
    s.boat->cam = nullptr;
    EXPECT_NO_THROW(s.rt.Frame(1.0f / 60));
}

TEST(BoatSetup, ResetPutsTheBoatStillOnTheCourseAtItsSpawnHeight) {
    for (bool reversed : {false, true}) {
        RaceScene s({2}, 3, {20, 1.5f, -3}, 40, reversed);
        // Off the course on purpose: 4 m to the side of the leg that runs along z = 0 from w0 to
        // w1, and above the spawn height. The reset should keep x = 25, bring z to 0 and take the
        // height of 1.5 from the spawn point, not from here.
        s.rb->MovePosition({25, 3, 4});
        s.rb->SetVelocity({5, 1, 5});
        s.rb->SetAngularVelocity({0, 2, 0});
        s.boat->ResetPosition();
        const Vec3 p = s.rb->position();
        EXPECT_NEAR(p.x, 25, 1e-4f);
        EXPECT_NEAR(p.y, 1.5f, 1e-4f);
        EXPECT_NEAR(p.z, 0, 1e-4f);
        EXPECT_NEAR(s.rb->velocity().Length(), 0, 1e-6f);
        EXPECT_NEAR(s.rb->angularVelocity().Length(), 0, 1e-6f);
        const Vec3 f = Forward(s.rb->rotation());
        // The same leg is run from w1 to w0 in a reversed race, so the boat must face -x there and
        // +x otherwise.
        EXPECT_NEAR(f.x, reversed ? -1 : 1, 1e-4f) << reversed;
    }
}

TEST(BoatSetup, BeforeTheStartTheBoatIsDrawnToItsGridSlot) {
    RaceScene s({2});
    RaceManager::RaceStarted = false;
    s.boat->Setup(1, false, {});
    const Mat4 slot = s.track->StartingPositions[0];
    // Column 2 of the slot's matrix is its forward axis. Its y is dropped below so that the boat
    // starts level.
    const Vec4 slotForward = slot.GetColumn(2);
    // Starts the boat 3 m off its slot and a quarter turn off its heading, so both the pull and
    // the turn have something to correct.
    s.rb->MovePosition(slot.GetPosition() + Vec3{3, 0, 0});
    s.rb->MoveRotation(Quat::Euler(0, 90, 0) * Quat::LookRotation({slotForward.x, 0, slotForward.z}));
    auto offSlot = [&] {
        const Vec3 d = s.rb->position() - slot.GetPosition();
        // Only the distance across the water counts; a difference in height is left out.
        return std::hypot(d.x, d.z);
    };
    auto offHeading = [&] {
        return Vec3::Angle(Forward(s.rb->rotation()), {slotForward.x, slotForward.y, slotForward.z});
    };
    const float d0 = offSlot(), a0 = offHeading();
    for (int i = 0; i < 50; ++i)
        s.Frame();
    // One second of steps need not bring the boat home. The test asks only for clear progress:
    // more than 0.1 m of the 3 m and more than 5 degrees of the turn.
    EXPECT_LT(offSlot(), d0 - 0.1f);
    EXPECT_LT(s.rb->velocity().x, 0); // pulled back towards the slot, not pushed away
    EXPECT_LT(offHeading(), a0 - 5);

    // Once the race runs the boat is left alone.
    RaceManager::RaceStarted = true;
    // Clears the speed the pull has built up. Otherwise the boat would coast on, and movement
    // would no longer prove that the hold is still acting.
    s.rb->SetVelocity({});
    const Vec3 held = s.rb->position();
    for (int i = 0; i < 20; ++i)
        s.Frame();
    EXPECT_NEAR((s.rb->position() - held).Length(), 0, 1e-4f);
}

TEST(TrackSetup, GatesAreTaggedRotatedBoxesNamedByListPosition) {
    Runtime rt;
    WaypointGroup& track =
        Skerrow::Test::MakeTrack(rt, {{0, 0, 0}, {30, 0, 0}, {40, 0, 20}, {20, 0, 40}, {0, 0, 30}}, {2});
    // Set on the authored w4 before Setup reorders the list. After the reversal the order is w0,
    // w4, w3, w2, w1, so this waypoint is found at WPs[1] and still carries index 4.
    track.WPs[4]->width = 7;
    track.Setup(true);
    ASSERT_EQ(track.triggers().size(), 5u);
    // The authored w4 runs second in reverse: its gate is "wp1_trigger".
    GameObject* g = rt.Find("wp1_trigger");
    ASSERT_NE(g, nullptr);
    auto* box = g->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(track.WPs[1]->index, 4);
    EXPECT_EQ(track.WPs[1]->Trigger, box);
    // The lookup from collider back to waypoint is what lets a boat tell which gate it has
    // entered.
    EXPECT_EQ(track.GetTriggersWaypoint(box), track.WPs[1].get());
    EXPECT_TRUE(box->isTrigger());
    EXPECT_EQ(g->tag(), "waypoint");
    EXPECT_EQ(g->layer(), 0);
    EXPECT_EQ(g->transform().parent(), nullptr);
    const Vec3 size = box->size();
    // The gate is 2.1 times the waypoint's width across: 14.7 m for a width of 7.
    EXPECT_FLOAT_EQ(size.x, 2.1f * 7);
    EXPECT_FLOAT_EQ(size.y, 50);
    EXPECT_FLOAT_EQ(size.z, 0.5f);
    EXPECT_NEAR(Quat::Angle(g->transform().rotation(), track.WPs[1]->rotation), 0, 0.01f);
    for (int k = 0; k < 5; ++k)
        EXPECT_NE(rt.Find("wp" + std::to_string(k) + "_trigger"), nullptr) << k;
}

TEST(TrackSetup, MarkersAtTheStartAndCheckpointsTheStartOneRed) {
    Runtime rt;
    RegisterCheckpointMarker(rt.System<Assets>());
    WaypointGroup& track = Skerrow::Test::MakeSquare(rt, {1, 3}, 40);
    // A width of its own for one checkpoint shows that each marker is scaled from its own
    // waypoint: (11 + 1) / 6 = 2.
    track.WPs[1]->width = 11;
    track.checkpoint = kCheckpointMarkerAddress;
    track.Setup(false);
    EXPECT_TRUE(rt.FindObjectsOfType<MeshRenderer>().empty()); // markers come a frame later
    rt.Frame(0.02f);
    rt.Frame(0.02f);
    // Each marker shows a near and a far gate: both where the marker stands, in its colour.
    const auto renderers = rt.FindObjectsOfType<MeshRenderer>();
    // Three markers, for the start, w1 and w3, with two renderers each.
    ASSERT_EQ(renderers.size(), 6u);
    int red = 0, markers = 0;
    for (MeshRenderer* m : renderers) {
        Transform& root = m->transform().parent() ? *m->transform().parent() : m->transform();
        // Adds one only when the renderer sits on the marker's root, so the sum counts markers and
        // not renderers.
        markers += &root == &m->transform();
        const Vec3 p = m->transform().position();
        const WaypointGroup::Waypoint* wp = track.GetClosestWaypoint(p);
        EXPECT_NEAR((p - wp->point).Length(), 0, 1e-4f);
        EXPECT_NEAR(root.localScale().x, (wp->width + 1) / 6, 1e-5f);
        EXPECT_GT(m->mesh->triangleCount(), 0u);
        const bool isRed = m->material()->GetColor(PropertyToID("_Color")) == ColorRGBA::Red();
        EXPECT_EQ(isRed, wp == track.WPs[0].get());
        red += isRed;
    }
    EXPECT_EQ(markers, 3);
    // Both gates of the start's marker are red, hence two renderers for one red marker.
    EXPECT_EQ(red, 2);
}

TEST(IslandRace, BoatDrivenRoundTheIslandCountsThreeLapsThroughTheGates) {
    Runtime rt;
    rt.SetFixedDeltaTime(RaceScene::kStep);
    rt.System<PhysicsWorld>().SetGravity({0, 0, 0});
    std::string error;
    const auto course = LoadCourseContent("courses/Island.json", &error);
    ASSERT_TRUE(course) << error;
    GameObject& trackObject = rt.CreateObject("Island track");
    trackObject.SetTag("waypoint");
    WaypointGroup& track = trackObject.AddComponent<WaypointGroup>();
    track.SetCourse(*course);
    track.Setup(false);

    GameObject& boatObject = rt.CreateObject("boat");
    boatObject.transform().SetPosition(track.StartingPositions[0].GetPosition());
    Rigidbody& rb = boatObject.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    boatObject.AddComponent<BoxCollider>().SetSize({2, 1, 4});
    Boat& boat = boatObject.AddComponent<Boat>();
    RaceManager::RaceData = std::make_shared<RaceManager::Race>();
    RaceManager::RaceData->game = RaceManager::GameType::Spectator;
    RaceManager::RaceData->boats.resize(1);
    RaceManager::RaceData->boats[0].SetController(&boatObject, &boat);
    boat.Setup(1, false, {});
    RaceManager::RaceStarted = true;

    // Moves the boat in a straight line, at most 2 m per frame, so that it overlaps each gate in
    // some physics step instead of jumping over it. The last move lands exactly on the target,
    // which also avoids dividing by a zero length.
    auto driveTo = [&](const Vec3& target) {
        for (;;) {
            const Vec3 d = target - rb.position();
            const float len = d.Length();
            rb.MovePosition(len <= 2 ? target : rb.position() + d * (2 / len));
            rt.Frame(RaceScene::kStep);
            // No RaceManager component runs in this scene, so the test advances the race clock
            // that the split times are read from.
            RaceManager::RaceTime += RaceScene::kStep;
            if (len <= 2) return;
        }
    };
    driveTo(track.WPs[0]->point);
    EXPECT_EQ(boat.LapCount, 1);
    float lastShare = 0;
    for (int lap = 1; lap <= 3; ++lap)
        for (int k = 1; k <= track.count(); ++k) {
            // The modulo turns the last k into waypoint 0, so each lap ends by crossing the start
            // line.
            driveTo(track.WPs[static_cast<size_t>(k % track.count())]->point);
            if (k < track.count()) {
                // Within a lap the share may not fall from one gate to the next, beyond rounding.
                EXPECT_GE(boat.LapPercentage, lastShare - 1e-4f) << lap << " " << k;
                lastShare = boat.LapPercentage;
            } else {
                // The share starts again at the line, so the comparison has to start again as
                // well.
                lastShare = 0;
            }
        }
    // The first crossing from the grid already counts as 1, so three full laps end at 4.
    EXPECT_EQ(boat.LapCount, 4);
    EXPECT_TRUE(boat.MatchComplete);
    ASSERT_EQ(boat.SplitTimes.size(), 4u);
    // 1360 m a lap at 2 m per 0.02 s step: about 13.6 s of race time per lap.
    for (size_t k = 1; k < 4; ++k)
        EXPECT_NEAR(boat.SplitTimes[k] - boat.SplitTimes[k - 1], course->length / 100, 0.2f);
    // The race data and flags are static and outlive this scene; the next test must not inherit
    // them.
    Skerrow::Test::ResetRaceState();
}
