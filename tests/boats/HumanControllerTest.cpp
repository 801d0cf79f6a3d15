// The player's controller on a real boat, driven through SDL's event queue and SDL's virtual game
// controller: what reaches the engine, the reset, pause and time-of-day commands, the on-screen
// stick.
#include <gtest/gtest.h>

#include "BoatFixture.h"
#include "boats/HumanController.h"
#include "boats/Joystick.h"
#include "platform/input/InputSystem.h"
#include "platform/input/SdlVirtualGamepad.h"
#include "race/WaypointGroup.h"

using namespace Skerrow;
using namespace BoatTest;
using Pad = SdlVirtualGamepad;

namespace {

// Must equal the fixed step that World sets, because the expected speeds below are an acceleration
// times one step.
constexpr float kDt = 0.02f;

// Member order matters: the World base sets up the runtime first, then the boat is built, and only
// then is the controller added to the boat's root.
struct PlayerWorld : World {
    InputSystem& input = rt.System<InputSystem>();
    TestBoat b = MakeBoat(rt);
    HumanController& hc = b.root->AddComponent<HumanController>();

    // Only queues the event, so a test must run a Step before it reads the result. A failed ASSERT
    // leaves this helper, not the calling test.
    void Key(Skerrow::Key k, bool down) { ASSERT_TRUE(InputSystem::PushKey(k, down)); }
    /// A finger at window pixels from the bottom-left.
    void Finger(FingerAction a, Vec2 px) {
        const Vec2 size = input.screenSize();
        // SDL wants finger positions as fractions of the window measured from the top left, so y
        // is flipped: pixel height 0 becomes 1.
        ASSERT_TRUE(InputSystem::PushFinger(a, 1, Vec2(px.x / size.x, 1 - px.y / size.y)));
    }
    // Press and release each get a frame of their own, so neither is lost. A tap lasts three
    // steps, 0.06 s, which keeps consecutive taps close together.
    void Tap() {
        Finger(FingerAction::Down, {640, 360});
        Step();
        Finger(FingerAction::Up, {640, 360});
        Step();
        Step();
    }
};

} // namespace

TEST(HumanController, EveryKeyOfTheKeyboardSchemeDrives) {
    PlayerWorld w;
    struct Case {
        Key key;
        float throttle, steering;
    };
    // Q stands for a key outside the scheme and must leave both values at 0.
    const Case cases[] = {
        {Key::UpArrow, 1, 0},    {Key::W, 1, 0},  {Key::Space, 1, 0},      {Key::DownArrow, -1, 0},
        {Key::S, -1, 0},         {Key::Z, -1, 0}, {Key::RightArrow, 0, 1}, {Key::D, 0, 1},
        {Key::LeftArrow, 0, -1}, {Key::A, 0, -1}, {Key::Q, 0, 0},
    };
    // One world serves every case, so the checks after each release also prove that the next key
    // starts from neutral.
    for (const Case& c : cases) {
        w.Key(c.key, true);
        w.Step();
        EXPECT_EQ(w.hc.throttle(), c.throttle) << KeyControlName(c.key);
        EXPECT_EQ(w.hc.steering(), c.steering) << KeyControlName(c.key);
        w.Key(c.key, false);
        w.Step();
        EXPECT_EQ(w.hc.throttle(), 0) << KeyControlName(c.key) << " released";
        EXPECT_EQ(w.hc.steering(), 0) << KeyControlName(c.key) << " released";
    }
}

TEST(HumanController, TheEngineGetsThrottleAndSteeringEveryPhysicsStep) {
    PlayerWorld w;
    // s: throttle -1 reaches the engine, which has no reverse.
    w.Key(Key::S, true);
    w.Step();
    EXPECT_EQ(w.hc.throttle(), -1);
    // The engine clamps throttle to 0 through 1, so -1 arrives as 0. With no gravity on the body,
    // the velocity stays exactly zero.
    EXPECT_EQ(w.b.rb->velocity(), Vec3::Zero());
    w.Key(Key::S, false);
    // w held: thrust along the bow in every step while it is held.
    w.Key(Key::W, true);
    w.Step();
    // 18 * 0.02 = 0.36 m/s after one step and 0.72 after two. The body has no drag, so the speed
    // stays at 0.72 once the key is released.
    EXPECT_NEAR(w.b.rb->velocity().z, 18 * kDt, 1e-4f);
    w.Step();
    EXPECT_NEAR(w.b.rb->velocity().z, 2 * 18 * kDt, 1e-4f);
    w.Key(Key::W, false);
    w.Step();
    EXPECT_NEAR(w.b.rb->velocity().z, 2 * 18 * kDt, 1e-4f);
    // d: full right lock yaws the boat and swings the motor toward -60 degrees.
    w.Key(Key::D, true);
    w.Step();
    EXPECT_NEAR(w.b.rb->angularVelocity().y, 5 * kDt, 1e-3f);
    EXPECT_LT(w.b.engine->currentAngle(), 0.0f);
}

TEST(HumanController, AGameControllerDrives) {
    PlayerWorld w;
    Pad pad;
    // A frame for the new controller's arrival to be handled before its first input.
    w.Step();
    // Shares its name with World::Step, but w.Step() still finds the method because it is looked
    // up in the object.
    struct Step {
        const char* what;
        std::function<void()> act;
        float throttle, steering;
    };
    // The rows build on each other and must keep their order: the second leaves the right trigger
    // held, so the two triggers cancel to 0. The stick has a dead zone of 0.1 and the rest is
    // rescaled: 0.55 gives (0.55 - 0.1) / 0.9 = 0.5, while 0.05 gives 0.
    const std::vector<Step> steps = {
        {"right trigger", [&] { pad.SetAxis(Pad::Axis::RightTrigger, 1); }, 1, 0},
        {"both triggers", [&] { pad.SetAxis(Pad::Axis::LeftTrigger, 1); }, 0, 0},
        {"left trigger", [&] { pad.SetAxis(Pad::Axis::RightTrigger, 0); }, -1, 0},
        {"no trigger", [&] { pad.SetAxis(Pad::Axis::LeftTrigger, 0); }, 0, 0},
        {"south button", [&] { pad.SetButton(Pad::Button::South, true); }, 1, 0},
        {"east button",
         [&] { pad.SetButton(Pad::Button::South, false), pad.SetButton(Pad::Button::East, true); }, -1, 0},
        {"stick left", [&] { pad.SetButton(Pad::Button::East, false), pad.SetAxis(Pad::Axis::LeftX, -1); }, 0,
         -1},
        {"stick a little right", [&] { pad.SetAxis(Pad::Axis::LeftX, 0.55f); }, 0, 0.5f},
        {"stick in the dead zone", [&] { pad.SetAxis(Pad::Axis::LeftX, 0.05f); }, 0, 0},
    };
    for (const Step& s : steps) {
        s.act();
        w.Step();
        EXPECT_NEAR(w.hc.throttle(), s.throttle, 1e-3f) << s.what;
        EXPECT_NEAR(w.hc.steering(), s.steering, 1e-3f) << s.what;
    }
    // Start pauses and resumes.
    for (float scale : {0.0f, 1.0f}) {
        // Each press toggles the pause, so it has to be released before the next one counts. The
        // second press also shows that input is still read at time scale 0.
        pad.SetButton(Pad::Button::Start, true);
        w.Step();
        pad.SetButton(Pad::Button::Start, false);
        w.Step();
        EXPECT_EQ(w.rt.timeScale(), scale);
    }
}

TEST(HumanController, FTwicePausesAndResumesAndThePauseOutlivesTheController) {
    PlayerWorld w;
    // An odd number of presses, so the loop ends paused, as the checks after it need.
    for (float scale : {0.0f, 1.0f, 0.0f}) {
        w.Key(Key::F, true);
        w.Step();
        w.Key(Key::F, false);
        w.Step();
        EXPECT_EQ(w.rt.timeScale(), scale);
    }
    EXPECT_TRUE(w.hc.paused());
    // The time scale belongs to the runtime, so it must stay at 0 once the controller is gone.
    // w.hc must not be used after this.
    w.rt.Destroy(w.hc);
    w.Step();
    EXPECT_EQ(w.rt.timeScale(), 0.0f);
}

TEST(HumanController, ResetByKeyOrTripleTapPutsTheBoatBackOnTheCourse) {
    PlayerWorld w;
    GameObject& t = w.rt.CreateObject("track");
    // Kept inactive until both waypoints are in, so the group wakes with its whole course.
    t.SetActive(false);
    WaypointGroup& track = t.AddComponent<WaypointGroup>();
    track.AddWaypoint(WaypointGroup::Waypoint({0, 0, 0}, 5));
    track.AddWaypoint(WaypointGroup::Waypoint({0, 0, 100}, 5));
    t.SetActive(true);

    // The course runs along z from 0 to 100, so a boat at (30, 0, 50) belongs at (0, 0, 50).
    // `press` must run its own frames, since nothing steps between it and the checks.
    auto strayAndReset = [&](const std::function<void()>& press) {
        w.b.rb->SetPosition({30, 0, 50});
        w.b.rb->SetVelocity({3, 0, 3});
        w.Step();
        press();
        const Vec3 at = w.b.rb->position();
        EXPECT_NEAR(at.x, 0, 0.5f);
        // On the line beside where it strayed; the taps' own throttle may move it on a little.
        EXPECT_NEAR(at.z, 50, 1.0f);
        // The boat strayed at about 4.2 m/s, so the reset has to stop it too. A step of full
        // throttle from a tap adds only 0.36 m/s, within the limit.
        EXPECT_LT(w.b.rb->velocity().Length(), 0.5f);
    };
    strayAndReset([&] {
        w.Key(Key::R, true);
        w.Step();
        w.Key(Key::R, false);
    });
    // Drops earlier entries, so a match below can only come from the taps.
    Log::Clear();
    strayAndReset([&] {
        w.Tap();
        w.Tap();
        w.Tap();
    });
    // The double tap within the triple tap asked for the next time of day.
    bool asked = false;
    for (const auto& e : Log::Entries())
        asked |= e.text.find("time of day step 1") != std::string::npos;
    EXPECT_TRUE(asked);
}

TEST(HumanController, TouchHeightIsFullThrottleUntilTheFingerLifts) {
    PlayerWorld w;
    // Height works as a switch, not a scale: one pixel up is already full throttle, and only the
    // very bottom edge gives 0. Moving up again restores it without a new touch.
    w.Finger(FingerAction::Down, {640, 1});
    w.Step();
    EXPECT_EQ(w.hc.throttle(), 1);
    w.Finger(FingerAction::Move, {640, 0});
    w.Step();
    EXPECT_EQ(w.hc.throttle(), 0);
    w.Finger(FingerAction::Move, {640, 500});
    w.Step();
    EXPECT_EQ(w.hc.throttle(), 1);
    w.Finger(FingerAction::Up, {640, 500});
    w.Step();
    EXPECT_EQ(w.hc.throttle(), 0);
}

TEST(HumanController, DisabledItLetsGo) {
    PlayerWorld w;
    w.Key(Key::W, true);
    w.Step();
    w.hc.SetEnabled(false);
    // Checked before any step: disabling must clear the throttle at once, although W is still
    // down.
    EXPECT_EQ(w.hc.throttle(), 0);
    const float v = w.b.rb->velocity().z;
    w.Step();
    EXPECT_FLOAT_EQ(w.b.rb->velocity().z, v);
    // W is released while the controller is off, so after it is enabled again S alone must give
    // the full -1.
    w.Key(Key::W, false);
    w.Step();
    w.hc.SetEnabled(true);
    w.Key(Key::S, true);
    w.Step();
    EXPECT_EQ(w.hc.throttle(), -1);
}

TEST(HumanController, WithoutABoatItReportsAndDoesNothing) {
    World w;
    // Cleared before the controller is added, so an error logged at any point of its start-up is
    // counted.
    Log::Clear();
    GameObject& go = w.rt.CreateObject("loose");
    HumanController& hc = go.AddComponent<HumanController>();
    EXPECT_EQ(hc.engine, nullptr);
    w.Step();
    w.Step();
    int errors = 0;
    for (const auto& e : Log::Entries())
        errors += e.level == Log::Level::Error && e.text.find("no boat engine") != std::string::npos;
    // Two frames but one error: the missing engine is reported once, not on every frame.
    EXPECT_EQ(errors, 1);
}

// ---- the on-screen stick ---------------------------------------------------------------------

namespace {

struct StickWorld : PlayerWorld {
    ScreenGraphic knob;
    Joystick* stick = nullptr;
    StickWorld() {
        // A home position away from zero, set before Start records it, so that returning home can
        // be told from merely being zeroed.
        knob.anchoredPosition = {5, -5};
        GameObject& go = rt.CreateObject("stick");
        go.SetActive(false);
        stick = &go.AddComponent<Joystick>("<Gamepad>/leftStick");
        stick->rect.position = {200, 200};
        stick->rect.size = {200, 200};
        stick->stickVisual = &knob;
        go.SetActive(true);
        Step(); // Start
    }
};

} // namespace

TEST(Joystick, DragIsShortenedToTheRangeAndTheKnobMovesSidewaysOnly) {
    StickWorld w;
    EXPECT_EQ(w.stick->startPos(), Vec3(5, -5, 0));
    w.Finger(FingerAction::Down, {200, 200});
    w.Step();
    EXPECT_LT(w.stick->pointerDownPos().Length(), 1e-3f); // the rectangle's pivot
    EXPECT_EQ(w.knob.anchoredPosition, w.stick->pointerDownPos());
    EXPECT_FLOAT_EQ(w.knob.color.a, 0.5f);

    // The drag is sqrt(30² + 80²) = 85.44 long and is cut to a range of 50, giving (17.56, 46.82).
    // The knob shows only the sideways part, but the control is sent both parts divided by 50:
    // (0.351, 0.936).
    w.Finger(FingerAction::Move, {230, 280}); // 30 right, 80 up
    w.Step();
    EXPECT_NEAR(w.knob.anchoredPosition.x, 17.56f, 0.01f);
    EXPECT_NEAR(w.knob.anchoredPosition.y, 0, 1e-4f);
    const Vec2 sent = w.stick->control()->ReadVec2();
    EXPECT_NEAR(sent.x, 0.351f, 0.001f);
    EXPECT_NEAR(sent.y, 0.936f, 0.001f);
    // The stick feeds the on-screen gamepad, whose stick steers the boat.
    EXPECT_NEAR(w.hc.steering(), (0.351f - 0.1f) / 0.9f, 0.002f);

    w.Finger(FingerAction::Up, {230, 280});
    w.Step();
    EXPECT_EQ(w.knob.anchoredPosition, Vec2(5, -5));
    EXPECT_FLOAT_EQ(w.knob.color.a, 0.125f);
    EXPECT_EQ(w.stick->control()->ReadVec2(), Vec2(0, 0));
    EXPECT_EQ(w.hc.steering(), 0);
}

TEST(Joystick, PointerEventsWithoutDataFailNamingEventData) {
    StickWorld w;
    for (int which = 0; which < 3; ++which) {
        try {
            if (which == 0) w.stick->OnPointerDown(nullptr);
            if (which == 1) w.stick->OnDrag(nullptr);
            if (which == 2) w.stick->OnPointerUp(nullptr);
            // Reached only if the call did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "no error for event " << which;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("eventData"), std::string::npos);
        }
    }
}

TEST(Joystick, ImageAlphaKeepsTheColour) {
    StickWorld w;
    // Four different values, so a channel that was overwritten or swapped would show in the
    // comparison.
    w.knob.color = {0.2f, 0.4f, 0.6f, 1};
    w.stick->SetImageAlpha(0.3f);
    EXPECT_EQ(w.knob.color, (ColorRGBA{0.2f, 0.4f, 0.6f, 0.3f}));
}
