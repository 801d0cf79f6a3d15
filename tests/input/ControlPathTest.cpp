// Control paths against the device layouts the input system builds.
#include "InputTestSupport.h"

using namespace InputTest;

namespace {

// Turns path text into the full paths of the controls it matches, so expected results can be
// written as plain strings.
class ControlPath : public Fixture {
protected:
    // Parses the path, matches it against the input system's devices and keeps the order Match
    // gives, which the expected lists rely on. A path that matches nothing yields an empty list; a
    // malformed one throws out of Parse.
    std::vector<std::string> Resolve(const std::string& path) {
        std::vector<std::string> out;
        for (InputControl* c : InputControlPath::Parse(path).Match(input.devices()))
            out.push_back(c->path());
        return out;
    }
};

} // namespace

TEST_F(ControlPath, NamesResolveOnTheDevicesWeBuild) {
    input.AddDevice(InputDevice::CreateGamepad(input, "Gamepad", "SwitchProControllerHID", true));
    input.AddDevice(InputDevice::CreateTouchscreen(input, "Touchscreen", true));
    using V = std::vector<std::string>;
    // Only the gamepad and touchscreen are added above, so the keyboard and mouse rows rely on
    // devices the input system already holds. Results carry the device's name, not the layout
    // asked for: the SwitchProControllerHID row still gives /Gamepad/start.
    const std::vector<std::pair<std::string, V>> cases = {
        {"<Keyboard>/space", {"/Keyboard/space"}},
        {"/keyboard/LEFTARROW", {"/Keyboard/leftArrow"}}, // device by name, any case
        {"<Keyboard>/#(r)", {"/Keyboard/r"}},             // by what the key prints
        {"<Keyboard>/1", {"/Keyboard/1"}},
        {"<Gamepad>/leftStick/left", {"/Gamepad/leftStick/left"}},
        {"<Gamepad>/a", {"/Gamepad/buttonSouth"}}, // alias
        {"<Gamepad>/dpad/right", {"/Gamepad/dpad/right"}},
        {"<SwitchProControllerHID>/start", {"/Gamepad/start"}},
        {"<Gamepad>/{Menu}", {"/Gamepad/start"}},
        {"<Touchscreen>/touch/position/y", {"/Touchscreen/touch/position/y"}},
        {"<Touchscreen>/primaryTouch/tapCount", {"/Touchscreen/primaryTouch/tapCount"}},
        {"<Touchscreen>/position/x", {"/Touchscreen/position/x"}},
        {"<Touchscreen>/tilt/x", {"/Touchscreen/tilt/x"}},
        {"<Gamepad>/<Stick>", {"/Gamepad/leftStick", "/Gamepad/rightStick"}},
        {"<Mouse>/leftButton", {"/Mouse/leftButton"}},
        {"<Gamepad>/leftStick/z", {}},
        {"<Joystick>/trigger", {}},
        {"", {}},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Resolve(path), expected) << path;
    EXPECT_EQ(Resolve("<Gamepad>/*").size(), 15u);
}

TEST_F(ControlPath, MalformedPathsFail) {
    // Unclosed or empty brackets, an empty step between slashes and a stray parenthesis must
    // throw, unlike the empty path above, which parses and matches nothing.
    for (const char* bad : {"<Gamepad", "<Gamepad>/{Menu", "<>/start", "<Keyboard>/#()", "<Gamepad>//start",
                            "<Gamepad>/sta(rt"})
        EXPECT_THROW(InputControlPath::Parse(bad), std::invalid_argument) << bad;
}

TEST_F(ControlPath, DerivedControlsFollowTheirSources) {
    InputDevice& pad = input.AddDevice(InputDevice::CreateGamepad(input, "Gamepad", "", true));
    InputControl& stick = *pad.Find("leftStick");
    // The vector has length 1, as 0.36 + 0.64 = 1. Each direction reads just its own side of an
    // axis: x = -0.6 gives 0.6 on left and 0 on right.
    pad.SetValue(stick, InputValue(Vec2(-0.6f, 0.8f)));
    EXPECT_FLOAT_EQ(pad.Find("leftStick/left")->ReadFloat(), 0.6f);
    EXPECT_FLOAT_EQ(pad.Find("leftStick/right")->ReadFloat(), 0.0f);
    EXPECT_FLOAT_EQ(pad.Find("leftStick/up")->ReadFloat(), 0.8f);
    EXPECT_FLOAT_EQ(stick.magnitude(), 1.0f);
    // Writing a direction moves its axis.
    pad.SetValue(*pad.Find("dpad/left"), InputValue(1.0f));
    EXPECT_EQ(pad.Find("dpad")->ReadVec2(), Vec2(-1, 0));
    // The touchscreen's position mirrors the primary touch.
    InputDevice& ts = input.AddDevice(InputDevice::CreateTouchscreen(input, "Touchscreen", true));
    ts.SetValue(*ts.Find("primaryTouch/position"), InputValue(Vec2(10, 20)));
    EXPECT_EQ(ts.Find("position")->ReadVec2(), Vec2(10, 20));
}
