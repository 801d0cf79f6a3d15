/*
 * Builds small scenes in a real Runtime and steps them frame by frame to see which shot a
 * CameraBrain puts on the main camera, and with what pose. A test changes priorities, layers,
 * targets or timelines, runs some frames, then reads the live shot's name or the camera's
 * transform; the custom blend lookup is asked directly, with no frames run. The changes are picked
 * up while a frame runs, so the frame counts are part of what is checked. Every rig is local to
 * its test or case, so no scene carries over to the next.
 */
#include <gtest/gtest.h>

#include "support/CameraRig.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/vcam/CameraBrain.h"
#include "platform/vcam/CameraTrack.h"
#include "platform/vcam/ClearShot.h"
#include "platform/vcam/TimelineDirector.h"
#include "platform/vcam/VirtualCamera.h"

using namespace Skerrow;

namespace {

// Eight frames make exactly one second, which is why blend times, hold times and clip lengths
// below can be checked by counting frames.
constexpr float kFrame = 0.125f; // exact in binary

// Owns the runtime; camera and brain are plain pointers to components on an object made in it, so
// they must not be used after the rig is gone.
struct Rig {
    Runtime rt;
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;

    Rig() {
        GameObject& go = rt.CreateObject("Main Camera");
        camera = &go.AddComponent<Camera>();
        brain = &go.AddComponent<CameraBrain>();
    }
    // Passing a parent puts the shot under a ClearShot group or a timeline object, which is how
    // the tests further down hand their shots over.
    VirtualCamera& Shot(const std::string& name, Vec3 position, int priority, Transform* parent = nullptr) {
        return Test::MakeShot(rt, name, position, priority, parent);
    }
    std::string Live() const { return Test::LiveName(*brain); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Frame(kFrame);
    }
};

// One NaN or infinite entry is enough to fail the matrix.
bool FiniteMatrix(const Mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m.m[c][r])) return false;
    return true;
}

} // namespace

TEST(CameraBrain, LiveCameraIsTheHighestPriorityOnARenderedLayer) {
    Rig r;
    // With a cut, a switch is complete in the frame that makes it, so one frame is enough before
    // each check, and the position at the end can be compared exactly.
    r.brain->defaultBlend = {CameraBlend::Style::Cut, 0};
    r.Shot("low", {0, 5, 0}, 10);
    VirtualCamera& hidden = r.Shot("hidden", {0, 5, 5}, 30);
    hidden.gameObject().SetLayer(Layers::NameToLayer("Player1"));
    // Clears just this layer's bit and keeps the rest of the mask. The shot with priority 30 then
    // drops out, and 20 beats 10.
    r.camera->cullingMask &= ~Layers::GetMask({"Player1"});
    VirtualCamera& mid = r.Shot("mid", {0, 5, 10}, 20);
    r.Frames(1);
    EXPECT_EQ(r.Live(), "mid") << "a camera on a layer the main camera does not render was chosen";

    r.camera->cullingMask |= Layers::GetMask({"Player1"});
    r.Frames(1);
    EXPECT_EQ(r.Live(), "hidden");

    // Equal priorities: the one raised last wins; switched off, the next in line.
    hidden.SetPriority(5);
    // With hidden down at 5, low and mid are tied at 10 and the tie decides. Once mid is switched
    // off, low's 10 beats hidden's 5.
    mid.SetPriority(10);
    r.Frames(1);
    EXPECT_EQ(r.Live(), "mid");
    mid.SetEnabled(false);
    r.Frames(1);
    EXPECT_EQ(r.Live(), "low");
    EXPECT_EQ(r.camera->transform().position(), Vec3(0, 5, 0));
}

// Raises b over a live shot a and counts the frames until the camera has b's exact position, then
// checks that rotation, field of view and the cut flag agree.
TEST(CameraBrain, BlendsEndExactlyOnTheNewCameraAndCutsAtOnce) {
    struct Case {
        CameraBlend::Style style;
        float time;
        int framesToArrive; // frames after the switch until the output is the new pose (the blend's time)
    };
    // The counts are time divided by frame length: 1 / 0.125 = 8 and 0.5 / 0.125 = 4. The cut also
    // carries a time of 1 s, which must be ignored: it arrives in one frame.
    for (const Case& c : std::vector<Case>{{CameraBlend::Style::Cut, 1.0f, 1},
                                           {CameraBlend::Style::Linear, 1.0f, 8},
                                           {CameraBlend::Style::EaseInOut, 0.5f, 4}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        // A fresh rig per case makes a the first camera of all again, so the list of cuts starts
        // from the same point.
        Rig r;
        r.brain->defaultBlend = {c.style, c.time};
        std::vector<bool> cuts;
        // Added before the first frame, or the activation of a would be missed and the count of
        // two below would not hold.
        r.brain->cameraActivated.Add(
            [&](VirtualCameraBase*, VirtualCameraBase*, bool cut) { cuts.push_back(cut); });
        r.Shot("a", {0, 2, 0}, 10);
        VirtualCamera& b = r.Shot("b", {40, 12, -8}, 5);
        b.transform().SetRotation(Quat::Euler(20, 70, 0));
        b.lens.fieldOfView = 30;
        // Makes a live at 10 against 5 before b is raised. Without this frame b would be the first
        // camera, and there would be nothing to blend from.
        r.Frames(1);
        b.SetPriority(20);
        int frames = 0;
        // Compares exactly, because a blend must land on the new pose and not merely near it. The
        // limit of 40 ends the loop if it never does, and the count check then fails.
        while (r.camera->transform().position() != Vec3(40, 12, -8) && frames < 40) {
            r.Frames(1);
            ++frames;
            // Two frames are 0.25 s: a quarter of the linear blend and half of the eased one, so
            // both must still be under way.
            if (frames == 2 && c.style != CameraBlend::Style::Cut) {
                // Under way: between the two.
                const Vec3 p = r.camera->transform().position();
                EXPECT_GT(p.x, 0.0f);
                EXPECT_LT(p.x, 40.0f);
                EXPECT_TRUE(r.brain->IsBlending());
            }
        }
        EXPECT_EQ(frames, c.framesToArrive);
        EXPECT_FALSE(r.brain->IsBlending());
        EXPECT_EQ(r.camera->transform().rotation(), b.state().rotation);
        EXPECT_EQ(r.camera->fieldOfView, 30.0f);
        // Asserted, since the next lines index both entries.
        ASSERT_EQ(cuts.size(), 2u);
        EXPECT_TRUE(cuts[0]); // the first camera of all is a cut
        EXPECT_EQ(cuts[1], c.style == CameraBlend::Style::Cut);
    }
}

TEST(CameraBrain, CustomBlendsByNameAndPrefix) {
    Rig r;
    // The time of 2 s differs from both custom entries, so it shows when the default was used.
    r.brain->defaultBlend = {CameraBlend::Style::EaseInOut, 2};
    // An entry holds the outgoing name, the incoming name and the blend. A lone star matches any
    // name, and a trailing one matches by prefix.
    r.brain->customBlends = {{"Intro*", "*", {CameraBlend::Style::Cut, 0}},
                             {"*", "Static", {CameraBlend::Style::Linear, 1}}};
    VirtualCamera& intro = r.Shot("IntroSweep", {}, 1);
    VirtualCamera& stat = r.Shot("Static", {}, 1);
    // Going from IntroSweep to Static fits both entries, and the first in the list wins.
    EXPECT_EQ(r.brain->BlendFor(&intro, &stat).style, CameraBlend::Style::Cut);
    EXPECT_EQ(r.brain->BlendFor(&stat, &stat).style, CameraBlend::Style::Linear);
    // The incoming name is not Static and the outgoing one does not start with Intro, so neither
    // entry fits and the default applies.
    EXPECT_EQ(r.brain->BlendFor(&stat, &intro).time, 2.0f);
}

TEST(VirtualCamera, FollowsLevelAndNeverTakesANonFinitePose) {
    Rig r;
    GameObject& boat = r.rt.CreateObject("boat");
    boat.transform().SetPositionAndRotation({10, 0, 10},
                                            Quat::Euler(25, 90, 30)); // pitched, rolled, heading +x
    VirtualCamera& chase = r.Shot("chase", {}, 10);
    chase.follow = &boat.transform();
    // Turned by the heading of 90 degrees alone, 10 behind becomes 10 back along x. From the boat
    // at (10, 0, 10) that gives a camera at (0, 3, 10).
    chase.followOffset = {0, 3, -10};
    r.Frames(1);
    // Behind the boat by its heading, at the offset's height: the roll and pitch are ignored.
    EXPECT_NEAR(r.camera->transform().position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(r.camera->transform().position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(r.camera->transform().position().z, 10.0f, 1e-4f);
    EXPECT_NEAR(r.camera->transform().right().y, 0.0f, 1e-5f) << "the horizon rolled";

    // Looking at a point on the camera itself, or at a target gone non-finite: the last pose stays.
    chase.lookAt = &boat.transform();
    r.Frames(1);
    // Taken after a frame with a valid aim, so it is the last good rotation that the bad inputs
    // below must leave in place.
    const Quat before = r.camera->transform().rotation();
    // Follow has to be cleared first, or it would carry the camera back to its offset. Placed on
    // its target, the camera has a look direction of zero length, from which no rotation can be
    // made.
    chase.follow = nullptr;
    chase.transform().SetPosition(boat.transform().position());
    r.Frames(2);
    EXPECT_EQ(r.camera->transform().rotation(), before);
    // The boat is now both the follow and the look target, so position and aim get the bad value
    // together.
    boat.transform().SetPosition({NAN, 0, 0});
    chase.follow = &boat.transform();
    r.Frames(2);
    EXPECT_TRUE(FiniteMatrix(r.camera->worldToCameraMatrix()));
    EXPECT_EQ(r.camera->transform().rotation(), before);

    // A destroyed target is dropped, not followed.
    r.rt.Destroy(boat);
    r.Frames(2);
    // Both fields must read null after the object is destroyed, so that later frames have no dead
    // transform to read.
    EXPECT_EQ(chase.follow, nullptr);
    EXPECT_EQ(chase.lookAt, nullptr);
}

TEST(CameraBrain, KeepsTheCameraAboveTheFloor) {
    Rig r;
    r.brain->minClearance = 0.5f;
    // Stands in for the ground: 4 high where x is positive and minus infinity elsewhere, which no
    // camera can be below, so no lift happens there.
    r.rt.System<VirtualCameraSystem>().floor = [](const Vec3& p) { return p.x > 0 ? 4.0f : -INFINITY; };
    VirtualCamera& low = r.Shot("low", {5, 1, 0}, 10);
    r.Frames(1);
    // The shot sits at 1, under the ground at 4, and is lifted to 4 + 0.5. On the other side it
    // keeps its own height of 1.
    EXPECT_EQ(r.camera->transform().position().y, 4.5f);
    low.transform().SetPosition({-5, 1, 0});
    r.Frames(1);
    EXPECT_EQ(r.camera->transform().position().y, 1.0f);
}

TEST(ClearShot, LeavesAShotWhoseViewIsBlocked) {
    Rig r;
    GameObject& target = r.rt.CreateObject("target");
    target.transform().SetPosition({0, 1, 0});
    GameObject& go = r.rt.CreateObject("group");
    // Kept inactive until its fields are set, so the group is first enabled with its target and
    // timings in place.
    go.SetActive(false);
    ClearShot& group = go.AddComponent<ClearShot>();
    group.lookAt = &target.transform();
    // Equals eight frames. A better shot may have to wait that long, so the waits below are at
    // least as long.
    group.minDuration = 1.0f;
    // Leaves quality alone to decide between the two shots, which have the same priority.
    group.randomizeChoice = false;
    // With one ray a frame the shots are checked in turn, so a change in the scene takes several
    // frames to reach every quality value.
    group.raycastsPerFrame = 1;
    go.SetActive(true);
    VirtualCamera& north = r.Shot("north", {0, 2, 30}, 10, &go.transform());
    VirtualCamera& south = r.Shot("south", {0, 2, -30}, 10, &go.transform());
    // South is about 30 from the target, beyond its limit of 20, while north at the same distance
    // keeps its default.
    south.shotFar = 20; // farther than it sees well: north is the better shot
    r.Frames(2);
    ASSERT_EQ(group.LiveChild(), &north);
    // To the brain the group is a single camera, so its name is the live one and not the child's.
    EXPECT_EQ(r.Live(), "group");

    // A wall between north and the target.
    GameObject& wall = r.rt.CreateObject("wall");
    // Halfway along north's line of sight, and wide and tall enough to cover it.
    wall.transform().SetPosition({0, 2, 15});
    wall.AddComponent<BoxCollider>().SetSize({20, 10, 1});
    r.Frames(3); // every shot checked again
    EXPECT_LT(group.QualityOf(&north), group.QualityOf(&south));
    r.Frames(8);
    EXPECT_EQ(group.LiveChild(), &south);
    EXPECT_EQ(r.camera->transform().position(), south.state().position);

    // Unwatched, the group keeps its shot whatever blocks it, and weighs nothing.
    r.rt.SetUnseen(true);
    // Now blocks south, the live shot. The 12 frames that follow are longer than the minimum
    // duration, so a watched group would have had time to leave it.
    wall.transform().SetPosition({0, 2, -15});
    const float southBefore = group.QualityOf(&south);
    r.Frames(12);
    EXPECT_EQ(group.LiveChild(), &south);
    // Exactly the same value, as the shot was not rated again while unseen. Once the view is seen
    // again, the same 12 frames are enough to move to north.
    EXPECT_EQ(group.QualityOf(&south), southBefore);
    EXPECT_EQ(r.camera->transform().position(), south.state().position);
    r.rt.SetUnseen(false);
    r.Frames(12);
    EXPECT_EQ(group.LiveChild(), &north);
}

TEST(ClearShot, ResetRandomizationSpreadsTheChoiceOverEqualShots) {
    Rig r;
    GameObject& target = r.rt.CreateObject("target");
    GameObject& go = r.rt.CreateObject("group");
    go.SetActive(false);
    ClearShot& group = go.AddComponent<ClearShot>();
    group.lookAt = &target.transform();
    // Equals two frames, so the three run after each reset leave time for a switch.
    group.minDuration = 0.25f;
    go.SetActive(true);
    std::vector<VirtualCamera*> shots;
    for (int i = 0; i < 3; ++i)
        shots.push_back(
            &r.Shot("s" + std::to_string(i), {10.0f * static_cast<float>(i), 5, -20}, 10, &go.transform()));
    r.Frames(1);
    // Without a reset the group stays on its shot.
    const VirtualCamera* first = group.LiveChild();
    // Ten times the minimum duration, so staying on the shot is not just the hold time.
    r.Frames(20);
    EXPECT_EQ(group.LiveChild(), first);
    std::vector<int> seen(3, 0);
    int cuts = 0;
    // An even choice among three would give each shot about 20 of the 60 rounds and change the
    // shot in about 40. The limits of 8 and 20 leave wide room for chance.
    for (int k = 0; k < 60; ++k) {
        const VirtualCamera* before = group.LiveChild();
        group.ResetRandomization();
        r.Frames(3);
        cuts += group.LiveChild() != before;
        for (int i = 0; i < 3; ++i)
            seen[static_cast<size_t>(i)] += group.LiveChild() == shots[static_cast<size_t>(i)];
    }
    for (int n : seen)
        EXPECT_GT(n, 8);
    EXPECT_GT(cuts, 20);
}

TEST(CameraTrack, ClipsOverrideEveryPriorityWhileTheTimelinePlays) {
    Rig r;
    r.brain->defaultBlend = {CameraBlend::Style::Cut, 0};
    r.Shot("race", {0, 3, 0}, 100);
    GameObject& intro = r.rt.CreateObject("intro");
    // The director starts playing by itself, so the object stays off until the clips, duration and
    // track are joined up.
    intro.SetActive(false);
    auto& track = intro.AddComponent<CameraTrack>();
    VirtualCamera& a = r.Shot("flyA", {}, 1, &intro.transform());
    a.path = {{0, 50, 0}, {100, 50, 0}};
    VirtualCamera& b = r.Shot("flyB", {7, 20, 7}, 1, &intro.transform());
    // The flight shots start disabled and must be found disabled again after the timeline, even
    // though they went live in between.
    a.SetEnabled(false);
    b.SetEnabled(false);
    track.clips = {{0, 1, &a}, {1, 0.5f, &b}};
    auto& director = intro.AddComponent<TimelineDirector>(true);
    // Read after the clips are set, since the length comes from them: 1 + 0.5 = 1.5 s.
    director.duration = track.Length();
    track.director = &director;
    intro.SetActive(true);

    r.Frames(4); // 0.5 s: half way along the first clip's path
    EXPECT_EQ(r.Live(), "flyA");
    EXPECT_NEAR(r.camera->transform().position().x, 50.0f, 1.0f);
    // Reaches 1.0 s, where the first clip ends and the second starts; the shared instant belongs
    // to the second.
    r.Frames(4);
    EXPECT_EQ(r.Live(), "flyB");
    // Thirteen frames make 1.625 s, past the end at 1.5, so priorities count again and race wins
    // with its 100.
    r.Frames(5);
    EXPECT_FALSE(director.playing());
    EXPECT_EQ(r.Live(), "race");
    EXPECT_FALSE(a.enabled());
    EXPECT_FALSE(b.enabled());
}
