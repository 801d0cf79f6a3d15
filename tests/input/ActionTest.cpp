// Action phases driven by real device events: keys and fingers pushed through SDL's queue, and
// SDL's virtual game controller.
#include "InputTestSupport.h"

using namespace InputTest;
using Pad = SdlVirtualGamepad;

namespace {

// One action of each behaviour over keyboard, gamepad and touch bindings.
constexpr const char* kAsset = R"~({
  "name": "Test",
  "maps": [{
    "name": "Drive",
    "actions": [
      {"name": "Throttle", "type": "Value", "processors": "AxisDeadzone(min=0.1,max=1)"},
      {"name": "Steer", "type": "Value", "processors": "AxisDeadzone(min=0.1,max=1)"},
      {"name": "Reset", "type": "Button"},
      {"name": "Pause", "type": "Button"}
    ],
    "bindings": [
      {"name": "WS", "path": "1DAxis", "action": "Throttle", "isComposite": true},
      {"name": "negative", "path": "<Keyboard>/s", "groups": "Keyboard", "action": "Throttle", "isPartOfComposite": true},
      {"name": "positive", "path": "<Keyboard>/w", "groups": "Keyboard", "action": "Throttle", "isPartOfComposite": true},
      {"name": "Arrows", "path": "1DAxis", "action": "Throttle", "isComposite": true},
      {"name": "negative", "path": "<Keyboard>/downArrow", "groups": "Keyboard", "action": "Throttle", "isPartOfComposite": true},
      {"name": "positive", "path": "<Keyboard>/upArrow", "groups": "Keyboard", "action": "Throttle", "isPartOfComposite": true},
      {"name": "Triggers", "path": "1DAxis", "action": "Throttle", "isComposite": true},
      {"name": "negative", "path": "<Gamepad>/leftTrigger", "groups": "Gamepad", "action": "Throttle", "isPartOfComposite": true},
      {"name": "positive", "path": "<Gamepad>/rightTrigger", "groups": "Gamepad", "action": "Throttle", "isPartOfComposite": true},
      {"path": "<Touchscreen>/touch/position/y", "processors": "Clamp(min=-1,max=1)", "groups": "TouchScreen", "action": "Throttle"},
      {"name": "Stick", "path": "1DAxis", "action": "Steer", "isComposite": true},
      {"name": "negative", "path": "<Gamepad>/leftStick/left", "groups": "Gamepad", "action": "Steer", "isPartOfComposite": true},
      {"name": "positive", "path": "<Gamepad>/leftStick/right", "groups": "Gamepad", "action": "Steer", "isPartOfComposite": true},
      {"path": "<Touchscreen>/tilt/x", "processors": "Clamp(min=-1,max=1)", "groups": "TouchScreen", "action": "Steer"},
      {"path": "<Keyboard>/#(r)", "groups": "Keyboard", "action": "Reset"},
      {"path": "<Gamepad>/select", "interactions": "Press", "groups": "Gamepad", "action": "Reset"},
      {"path": "<Gamepad>/start", "groups": "Gamepad", "action": "Pause"},
      {"path": "<Keyboard>/f", "groups": "Keyboard", "action": "Pause"}
    ]
  }],
  "controlSchemes": [
    {"name": "Gamepad", "bindingGroup": "Gamepad", "devices": [{"devicePath": "<Gamepad>"}, {"devicePath": "<SwitchProControllerHID>", "isOptional": true}]},
    {"name": "Keyboard", "bindingGroup": "Keyboard", "devices": [{"devicePath": "<Keyboard>"}]}
  ]
})~";

class Actions : public Fixture {
protected:
    std::unique_ptr<InputActionAsset> asset = Load(kAsset);
    InputAction& throttle = *asset->FindAction("Throttle");
    InputAction& steer = *asset->FindAction("Steer");
    InputAction& reset = *asset->FindAction("Reset");
    InputAction& pause = *asset->FindAction("Pause");
    Recorder t, s, r, p;

    void SetUp() override {
        t.Attach(throttle);
        s.Attach(steer);
        r.Attach(reset);
        p.Attach(pause);
        asset->Enable();
    }
};

} // namespace

TEST_F(Actions, KeyboardAxisFollowsKeysAndCancelsOnRelease) {
    Key(Key::S, true);
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"S -1.00", "P -1.00"}));
    EXPECT_FLOAT_EQ(throttle.ReadValue<float>(), -1.0f);
    Key(Key::S, false);
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"C 0.00"}));
    EXPECT_EQ(throttle.phase(), InputActionPhase::Waiting);

    // Two bindings held: letting go of one hands over to the other without a cancel.
    Key(Key::W, true);
    Frame();
    Key(Key::UpArrow, true);
    Frame();
    Key(Key::W, false);
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"S 1.00", "P 1.00", "P 1.00"}));
    Key(Key::UpArrow, false);
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"C 0.00"}));

    // Both sides of one axis cancel out.
    Key(Key::W, true);
    Key(Key::S, true);
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"S 1.00", "P 1.00", "C 0.00"}));
}

TEST_F(Actions, ButtonsByCharacterPerformOncePerPress) {
    Key(Key::R, true);
    Frame();
    EXPECT_EQ(r.Take(), (Log_{"S 1.00", "P 1.00"}));
    EXPECT_TRUE(reset.triggered());
    Frame(3); // held: nothing more
    EXPECT_FALSE(reset.triggered());
    EXPECT_TRUE(r.Take().empty());
    Key(Key::R, false);
    Frame();
    EXPECT_EQ(r.Take(), (Log_{"C 0.00"}));
}

TEST_F(Actions, GameControllerDrivesThroughSdlMapping) {
    Pad pad;
    Frame();
    InputDevice* dev = input.gamepad();
    ASSERT_NE(dev, nullptr);
    EXPECT_TRUE(dev->IsDeviceLayout("Gamepad"));

    pad.SetAxis(Pad::Axis::RightTrigger, 1);
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"S 1.00", "P 1.00"}));
    pad.SetAxis(Pad::Axis::LeftTrigger, 1); // both triggers: nothing
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"C 0.00"}));
    pad.SetAxis(Pad::Axis::RightTrigger, 0);
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"S -1.00", "P -1.00"}));

    pad.SetAxis(Pad::Axis::LeftX, -1);
    Frame();
    EXPECT_EQ(s.Take(), (Log_{"S -1.00", "P -1.00"}));
    pad.SetAxis(Pad::Axis::LeftX, 0.05f); // inside the dead zone
    Frame();
    EXPECT_EQ(s.Take(), (Log_{"C 0.00"}));
    pad.SetAxis(Pad::Axis::LeftX, 0.55f); // rescaled out of the dead zone: (0.55 - 0.1) / 0.9
    Frame();
    EXPECT_EQ(s.Take(), (Log_{"S 0.50", "P 0.50"}));

    // Press on select performs once while held and cancels on release; start by plain Button.
    pad.SetButton(Pad::Button::Select, true);
    Frame();
    Frame(2);
    pad.SetButton(Pad::Button::Select, false);
    Frame();
    EXPECT_EQ(r.Take(), (Log_{"S 1.00", "P 1.00", "C 0.00"}));
    pad.SetButton(Pad::Button::Start, true);
    Frame();
    EXPECT_EQ(p.Take(), (Log_{"S 1.00", "P 1.00"}));
    EXPECT_EQ(pause.activeControl(), dev->Find("start"));
}

TEST_F(Actions, UnpluggedControllerCancelsWhatItDrove) {
    {
        Pad pad;
        Frame();
        pad.SetAxis(Pad::Axis::RightTrigger, 1);
        Frame();
        EXPECT_EQ(t.Take(), (Log_{"S 1.00", "P 1.00"}));
    }
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"C 0.00"}));
    EXPECT_EQ(input.gamepad(), nullptr);
    EXPECT_EQ(throttle.phase(), InputActionPhase::Waiting);
}

TEST_F(Actions, TouchHeightGivesClampedThrottleUntilTheFingerLifts) {
    input.SetScreenSize(Vec2(800, 600));
    Finger(FingerAction::Down, 1, 0.3f, 0.5f); // 300 px up: clamped to 1
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"S 1.00", "P 1.00"}));
    Finger(FingerAction::Move, 1, 0.3f, 1.0f); // the bottom edge: 0
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"C 0.00"}));
    Finger(FingerAction::Move, 1, 0.3f, 1.0f - 1.0f / 600); // one pixel above it: full throttle
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"S 1.00", "P 1.00"}));
    Finger(FingerAction::Up, 1, 0.3f, 0.5f);
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"C 0.00"}));
}

TEST_F(Actions, TiltSteers) {
    Finger(FingerAction::Down, 1, 0.5f, 0.5f); // brings the touchscreen
    Frame();
    InputDevice& ts = *input.touchscreen();
    ts.SetValue(*ts.Find("tilt"), InputValue(Vec2(-0.55f, 0.2f)));
    EXPECT_EQ(s.Take(), (Log_{"S -0.50", "P -0.50"}));
}

TEST_F(Actions, BindingMaskDevicesAndSchemes) {
    Pad pad;
    Frame();
    // Only the Gamepad group: the keyboard does nothing, the controller still works.
    asset->SetBindingMask(InputBinding::MaskByGroup("Gamepad"));
    Key(Key::W, true);
    Frame();
    EXPECT_TRUE(t.Take().empty());
    pad.SetAxis(Pad::Axis::RightTrigger, 1);
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"S 1.00", "P 1.00"}));
    pad.SetAxis(Pad::Axis::RightTrigger, 0);
    Frame();
    t.Take();

    // Lifting the mask while W is still held: the Value action picks the key up again.
    asset->SetBindingMask(std::nullopt);
    Key(Key::W, false);
    Frame();
    Key(Key::W, true);
    Frame();
    EXPECT_EQ(t.Take(), (Log_{"S 1.00", "P 1.00"}));
    Key(Key::W, false);
    Frame();
    t.Take();

    // Bound to the keyboard only.
    asset->SetDevices(std::vector<InputDevice*>{input.keyboard()});
    pad.SetAxis(Pad::Axis::RightTrigger, 1);
    Frame();
    EXPECT_TRUE(t.Take().empty());
    asset->SetDevices(std::nullopt);

    const auto& schemes = asset->controlSchemes();
    EXPECT_TRUE(schemes[0].IsSatisfiedBy({input.gamepad()}));
    EXPECT_FALSE(schemes[0].IsSatisfiedBy({input.keyboard()}));
    EXPECT_TRUE(schemes[1].IsSatisfiedBy({input.keyboard(), input.mouse()}));
    EXPECT_TRUE(schemes[0].SupportsDevice(*input.gamepad()));
    EXPECT_FALSE(schemes[0].SupportsDevice(*input.keyboard()));
}

TEST_F(Actions, EnableDisableAndHeldKeys) {
    // Disabling cancels what is in progress; later presses do nothing.
    Key(Key::S, true);
    Frame();
    t.Take();
    asset->Disable();
    EXPECT_EQ(t.Take(), (Log_{"C 0.00"}));
    EXPECT_EQ(throttle.phase(), InputActionPhase::Disabled);
    EXPECT_TRUE(throttle.controls().empty());
    Key(Key::W, true);
    Frame();
    EXPECT_TRUE(t.Take().empty());
    // A Value action enabled while its key is held takes it up at once; a Button does not.
    Key(Key::S, false);
    Key(Key::F, true);
    Frame();
    asset->Enable();
    EXPECT_EQ(t.Take(), (Log_{"S 1.00", "P 1.00"}));
    EXPECT_TRUE(p.Take().empty());
}

TEST_F(Actions, CallbacksMayDisableTheirMap) {
    int performed = 0;
    reset.performed.Add([&](const InputAction::CallbackContext&) {
        ++performed;
        asset->FindActionMap("Drive")->Disable();
    });
    Key(Key::R, true);
    Key(Key::W, true); // same frame, handled after the map went off
    Frame();
    EXPECT_EQ(performed, 1);
    EXPECT_TRUE(t.Take().empty());
    EXPECT_EQ(r.Take(), (Log_{"S 1.00", "P 1.00", "C 0.00"}));
}

// ---- interactions ----------------------------------------------------------------------------

namespace {

class Interactions : public Fixture {
protected:
    /// One Button action "a" on the keyboard's space with `interactions`.
    InputAction& Make(const std::string& interactions) {
        asset = Load(R"~({"maps":[{"name":"m","actions":[{"name":"a","type":"Button"}],"bindings":[
            {"path":"<Keyboard>/space","interactions":")~" +
                     interactions + R"~(","action":"a"}]}]})~");
        InputAction& a = *asset->FindAction("a");
        rec.Attach(a);
        asset->Enable();
        return a;
    }
    void Hold(int frames) {
        Key(Key::Space, true);
        Frame(frames);
        Key(Key::Space, false);
        Frame();
    }
    std::unique_ptr<InputActionAsset> asset;
    Recorder rec;
};

} // namespace

TEST_F(Interactions, TimedInteractions) {
    struct Case {
        const char* interactions;
        int framesHeld;
        Log_ expected;
    };
    // Frames are 1/60 s.
    const std::vector<Case> cases = {
        {"Tap", 6, {"S 1.00", "P 1.00"}},      // 0.1 s, performed on release
        {"Tap", 18, {"S 1.00", "C 0.00"}},     // 0.3 s: timed out while held
        {"SlowTap", 36, {"S 1.00", "P 1.00"}}, // 0.6 s, performed on release
        {"SlowTap", 12, {"S 1.00", "C 0.00"}},
        {"Hold(duration=0.5)", 36, {"S 1.00", "P 1.00", "C 0.00"}},
        {"Hold(duration=0.5)", 12, {"S 1.00", "C 0.00"}},
        {"Press(behavior=1)", 5, {"S 1.00", "P 1.00"}}, // on release
        {"Press(behavior=2)", 5, {"S 1.00", "P 1.00", "P 0.00"}},
    };
    for (const Case& c : cases) {
        Make(c.interactions);
        Hold(c.framesHeld);
        Frame(60);
        EXPECT_EQ(rec.Take(), c.expected) << c.interactions << " held " << c.framesHeld << " frames";
    }
}

TEST_F(Interactions, HoldPerformsWhenItsTimeRunsOutNotBefore) {
    InputAction& a = Make("Hold(duration=0.5)");
    Key(Key::Space, true);
    Frame(29); // 0.483 s
    EXPECT_EQ(a.phase(), InputActionPhase::Started);
    Frame(3);
    EXPECT_EQ(a.phase(), InputActionPhase::Performed);
}

TEST_F(Interactions, MultiTapOnTheTouchTapCount) {
    asset = Load(
        R"~({"maps":[{"name":"m","actions":[{"name":"Reset","type":"Button"},{"name":"Time","type":"Value"}],
        "bindings":[
          {"path":"<Touchscreen>/primaryTouch/tapCount","interactions":"MultiTap(tapCount=3)","action":"Reset"},
          {"path":"<Touchscreen>/primaryTouch/tapCount","interactions":"MultiTap","action":"Time"}]}]})~");
    Recorder reset, time;
    reset.Attach(*asset->FindAction("Reset"));
    time.Attach(*asset->FindAction("Time"));
    Finger(FingerAction::Down, 1, 0.5f, 0.5f); // brings the touchscreen, then lift and wait
    Frame();
    Finger(FingerAction::Up, 1, 0.5f, 0.5f);
    Frame(60);
    asset->Enable();

    // Three quick taps: the double tap performs at the second, the triple at the third.
    Tap();
    Tap();
    EXPECT_EQ(time.Take(), (Log_{"S 1.00", "P 2.00"})); // the count of the tap that completed it
    EXPECT_EQ(reset.Take(), (Log_{"S 1.00"}));
    Tap();
    Frame(60);
    EXPECT_EQ(reset.Take(), (Log_{"P 3.00"}));
    EXPECT_EQ(time.Take(), (Log_{"S 3.00", "C 0.00"})); // the third tap starts a new run that times out

    // Two taps are not three; taps a second apart are not a run; a long press is not a tap.
    Tap();
    Tap();
    Frame(60);
    EXPECT_EQ(reset.Take(), (Log_{"S 1.00", "C 0.00"}));
    time.Take();
    Tap(60);
    Tap(60);
    EXPECT_EQ(time.Take(), (Log_{"S 1.00", "C 0.00", "S 1.00", "C 0.00"}));
    reset.Take();
    Finger(FingerAction::Down, 7, 0.5f, 0.5f);
    Frame(20);
    Finger(FingerAction::Up, 7, 0.5f, 0.5f);
    Frame(60);
    EXPECT_EQ(time.Take(), (Log_{"S 1.00", "C 0.00"}));
}
