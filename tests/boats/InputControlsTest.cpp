// The game's action set: the asset text in content/ holds exactly the bindings, groups and
// schemes the controls are designed with, and a set without its map or actions does not build.
#include <gtest/gtest.h>

#include "boats/InputControls.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"

using namespace Skerrow;

// Actions, bindings and schemes are compared by position as well as by content, so moving one in
// the asset text fails this test just as a changed path does.
TEST(InputControls, TheAssetHoldsTheMapActionsAndSchemes) {
    InputControls controls;
    const InputActionAsset& asset = controls.asset();
    EXPECT_EQ(asset.name(), "InputControls");
    ASSERT_EQ(asset.actionMaps().size(), 1u);
    auto map = controls.BoatControls();
    EXPECT_EQ(map.Get().name(), "BoatControls");
    EXPECT_EQ(map.Get().id(), "ef127e39-c6d2-4d6f-8edc-46296d5de0cb");

    // One row per action: the pointer comes from the typed accessor on the map, the other fields
    // are what the asset must hold for it. An empty expected string means the asset names no
    // control type.
    struct Action {
        InputAction* action;
        const char* name;
        InputActionType type;
        const char* id;
        const char* expected;
    };
    // Rows follow the order of the map's action list, since the loop below pairs row i with entry
    // i. The bindings come in another order: Time is the second action here, but its bindings are
    // the last in the table further down.
    const Action actions[] = {
        {&map.Trottle(), "Trottle", InputActionType::Value, "591093b7-743c-42e6-b71e-bab02d178bd1", "Axis"},
        {&map.Time(), "Time", InputActionType::Value, "637a3778-b50e-41a0-8669-f7b1698fc4ca", ""},
        {&map.Steering(), "Steering", InputActionType::Value, "67e3403a-b3e8-43af-ab52-4575ba23afef", "Axis"},
        {&map.Reset(), "Reset", InputActionType::Button, "218640d2-e6dc-4136-842e-4621c0883e15", ""},
        {&map.Freeze(), "Freeze", InputActionType::Button, "097a2ec8-8df3-4d48-96e5-fbf096270878", ""},
    };
    ASSERT_EQ(map.Get().actions().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const Action& a = actions[i];
        // Compares addresses, not contents: the accessor has to hand out the very object the map
        // owns, and a copy with equal fields would fail.
        EXPECT_EQ(map.Get().actions()[i].get(), a.action) << a.name << " in order";
        EXPECT_EQ(a.action->name(), a.name);
        EXPECT_EQ(a.action->type(), a.type) << a.name;
        EXPECT_EQ(a.action->id(), a.id) << a.name;
        EXPECT_EQ(a.action->expectedControlType(), a.expected) << a.name;
        EXPECT_EQ(a.action->processors(), "AxisDeadzone(min=0.1,max=1)") << a.name;
        EXPECT_EQ(a.action->interactions(), "") << a.name;
        EXPECT_TRUE(controls.Contains(*a.action));
    }

    // Folds the asset's two flags into one value: Composite expects only isComposite, Part only
    // isPartOfComposite, Plain neither. A binding with both flags set matches no kind and fails.
    enum Kind { Plain, Composite, Part };
    // In a composite row, path holds the composite's type, such as 1DAxis, instead of a control,
    // and groups is empty: the scheme groups stand on its parts.
    struct Binding {
        const char *name, *action, *path, *interactions, *processors, *groups;
        Kind kind;
        const char* id;
    };
    // A composite is a header row with its parts directly after it: Triggers, then negative on the
    // left trigger and positive on the right. The compared fields hold no link from a part to its
    // header, so only the order tells which composite a part belongs to. Group strings are matched
    // literally, and the leading semicolon in the two Buttons parts belongs to the expected text.
    const Binding expected[] = {
        {"Triggers", "Trottle", "1DAxis", "", "", "", Composite, "3466fe24-0064-418d-9331-557be3fdcac4"},
        {"negative", "Trottle", "<Gamepad>/leftTrigger", "", "", "Gamepad", Part,
         "eff0cde8-c5f9-43b6-86e8-8385017c8985"},
        {"positive", "Trottle", "<Gamepad>/rightTrigger", "", "", "Gamepad", Part,
         "e7382d1c-3b18-4582-9511-5569c858581e"},
        {"Buttons", "Trottle", "1DAxis", "", "", "", Composite, "e1093b33-e798-4080-866e-f94010a4d7e0"},
        {"negative", "Trottle", "<Gamepad>/buttonEast", "", "", ";Gamepad", Part,
         "b9957a1f-893b-4ee8-9579-667c3bb073d3"},
        {"positive", "Trottle", "<Gamepad>/buttonSouth", "", "", ";Gamepad", Part,
         "de45f7f3-08ae-4508-a9d8-aca8191f35a1"},
        {"Arrows", "Trottle", "1DAxis", "", "", "", Composite, "4caeca52-a08d-469a-a986-778564c27c84"},
        {"negative", "Trottle", "<Keyboard>/downArrow", "", "", "Keyboard", Part,
         "6b1d89c6-a8e7-4b32-9c05-f848bb1064a8"},
        {"positive", "Trottle", "<Keyboard>/upArrow", "", "", "Keyboard", Part,
         "b25a71de-239c-4d0a-8050-0169566cea38"},
        {"WSAD", "Trottle", "1DAxis", "", "", "", Composite, "1d540095-a749-43de-89cd-2806255106e3"},
        {"negative", "Trottle", "<Keyboard>/s", "", "", "Keyboard", Part,
         "c59fc22d-e257-4273-9159-4416a56a15d0"},
        {"positive", "Trottle", "<Keyboard>/w", "", "", "Keyboard", Part,
         "a91b562c-2ac5-4d79-9a5b-1f2e59241e92"},
        {"Alt", "Trottle", "1DAxis", "", "", "", Composite, "edd450a3-5814-4902-80ec-bcc25edd0366"},
        {"negative", "Trottle", "<Keyboard>/z", "", "", "Keyboard", Part,
         "71ae2e67-e9b6-4a48-9669-38e7fe243cbc"},
        {"positive", "Trottle", "<Keyboard>/space", "", "", "Keyboard", Part,
         "a1291229-823b-4ede-82e6-090bc1bdfa21"},
        {"", "Trottle", "<Touchscreen>/touch/position/y", "", "Clamp(min=-1,max=1)", "TouchScreen", Plain,
         "30ce0b9b-3da0-420a-abc3-8f2040388953"},
        {"LeftThumbstick", "Steering", "1DAxis", "", "", "", Composite,
         "01df8425-ce9a-4024-bad4-0f5e8002094f"},
        {"negative", "Steering", "<Gamepad>/leftStick/left", "", "", "Gamepad", Part,
         "3866264b-46e4-428b-9624-ada67f2de7bd"},
        {"positive", "Steering", "<Gamepad>/leftStick/right", "", "", "Gamepad", Part,
         "9a637b8c-8d48-42f2-9cef-114e3b8bb2ba"},
        {"Arrows", "Steering", "1DAxis", "", "", "", Composite, "b5b408fa-df11-4ebc-b589-5ff03be94ba1"},
        {"negative", "Steering", "<Keyboard>/leftArrow", "", "", "Keyboard", Part,
         "010e7196-f4dd-4d5c-8f42-f47f3984bc01"},
        {"positive", "Steering", "<Keyboard>/rightArrow", "", "", "Keyboard", Part,
         "36de1a52-c485-4d40-8d4d-323d8fe73445"},
        {"WSAD", "Steering", "1DAxis", "", "", "", Composite, "24d9ae40-f8f8-4a39-abbe-68ce064083f8"},
        {"negative", "Steering", "<Keyboard>/a", "", "", "Keyboard", Part,
         "c07695cd-a24b-4ba5-8162-fd6c1d55667a"},
        {"positive", "Steering", "<Keyboard>/d", "", "", "Keyboard", Part,
         "72970fc1-f5b9-4e7b-bfb0-8356935a6274"},
        {"", "Steering", "<Touchscreen>/tilt/x", "", "Clamp(min=-1,max=1)", "TouchScreen", Plain,
         "3d3dbb25-9147-4e77-ae9d-04d1c01d2666"},
        {"", "Reset", "<Gamepad>/select", "Press", "", "Gamepad", Plain,
         "7a7ffffc-09c1-403a-b879-7a91dfb5b29d"},
        {"", "Reset", "<Keyboard>/#(r)", "", "", "Keyboard", Plain, "b449cb97-f7cf-448b-9aa9-900c8085c53d"},
        {"", "Reset", "<Touchscreen>/primaryTouch/tapCount", "MultiTap(tapCount=3)", "", "TouchScreen", Plain,
         "f8b1e58a-fd18-487f-ae58-dc92e5273625"},
        {"", "Freeze", "<Gamepad>/start", "", "", "Gamepad", Plain, "bbe374df-c0a2-4067-8743-605cc47e112b"},
        {"", "Freeze", "<Keyboard>/f", "", "", "Keyboard", Plain, "6c9efbd8-b12e-4a6d-9787-042b4abda799"},
        {"", "Time", "<Gamepad>/buttonNorth", "", "", "Gamepad", Plain,
         "b7d3341c-7abe-48e6-a68e-b27eb3927b79"},
        {"Dpad horizontal", "Time", "1DAxis", "", "", "", Composite, "3c94f068-2cc6-4d07-a76a-3835151e0b0e"},
        {"negative", "Time", "<Gamepad>/dpad/left", "", "", "Gamepad", Part,
         "aa687506-3f38-4cdc-8f14-f77ce23789d9"},
        {"positive", "Time", "<Gamepad>/dpad/right", "", "", "Gamepad", Part,
         "59cadf6b-f60d-4a7e-9b9c-a21ecfdfb51e"},
        {"Keyboard", "Time", "1DAxis", "", "", "", Composite, "e8db53d1-5ded-40fe-965b-727f321a403a"},
        {"negative", "Time", "<Keyboard>/1", "", "", "Keyboard", Part,
         "d5357c68-6b8a-4c12-996c-801c5a015beb"},
        {"positive", "Time", "<Keyboard>/2", "", "", "Keyboard", Part,
         "9a495693-8098-4d83-b2d6-711526e83c37"},
        {"", "Time", "<Touchscreen>/primaryTouch/tapCount", "MultiTap", "", "TouchScreen", Plain,
         "38dc845f-f219-4b56-947c-542a4cf33da6"},
    };
    const auto& bindings = map.Get().bindings();
    // The loop runs over the asset's bindings but also indexes expected, so a longer asset list
    // would read past the table without this check.
    ASSERT_EQ(bindings.size(), std::size(expected));
    for (size_t i = 0; i < bindings.size(); ++i) {
        const InputBinding& b = bindings[i];
        const Binding& e = expected[i];
        // Counted from 1 in the failure message, so binding 16 is expected[15], the touch position
        // row of Trottle.
        SCOPED_TRACE("binding " + std::to_string(i + 1));
        EXPECT_EQ(b.name, e.name);
        EXPECT_EQ(b.action, e.action);
        EXPECT_EQ(b.path, e.path);
        EXPECT_EQ(b.interactions, e.interactions);
        EXPECT_EQ(b.processors, e.processors);
        EXPECT_EQ(b.groups, e.groups);
        EXPECT_EQ(b.isComposite, e.kind == Composite);
        EXPECT_EQ(b.isPartOfComposite, e.kind == Part);
        EXPECT_EQ(b.id, e.id);
    }

    const auto& schemes = controls.controlSchemes();
    ASSERT_EQ(schemes.size(), 3u);
    const InputControlScheme& pad = controls.GamepadScheme();
    // The named accessor must return a reference into controlSchemes() itself, at a fixed index:
    // Gamepad 0, Keyboard 1, TouchScreen 2. A scheme returned by copy would differ in address.
    EXPECT_EQ(&pad, &schemes[0]);
    EXPECT_EQ(pad.bindingGroup, "Gamepad");
    ASSERT_EQ(pad.deviceRequirements.size(), 2u);
    EXPECT_EQ(pad.deviceRequirements[0].controlPath, "<Gamepad>");
    EXPECT_FALSE(pad.deviceRequirements[0].isOptional);
    EXPECT_EQ(pad.deviceRequirements[1].controlPath, "<SwitchProControllerHID>");
    EXPECT_TRUE(pad.deviceRequirements[1].isOptional);
    const InputControlScheme& keys = controls.KeyboardScheme();
    EXPECT_EQ(&keys, &schemes[1]);
    EXPECT_EQ(keys.bindingGroup, "Keyboard");
    ASSERT_EQ(keys.deviceRequirements.size(), 1u);
    EXPECT_EQ(keys.deviceRequirements[0].controlPath, "<Keyboard>");
    const InputControlScheme& touch = controls.TouchScreenScheme();
    EXPECT_EQ(&touch, &schemes[2]);
    EXPECT_EQ(touch.bindingGroup, "TouchScreen");
    ASSERT_EQ(touch.deviceRequirements.size(), 1u);
    EXPECT_EQ(touch.deviceRequirements[0].controlPath, "<Touchscreen>");
    for (const auto& s : schemes)
        for (const auto& d : s.deviceRequirements)
            EXPECT_FALSE(d.isOR);
}

// Each text must make the constructor throw InputAssetError with a message that names what is
// wrong. An exception of another type is not caught here; GoogleTest then fails the test and the
// remaining cases do not run.
TEST(InputControls, AMissingMapOrActionOrBadTextFailsTheConstructor) {
    struct Case {
        const char* why;
        const char* json;
        const char* mentions;
    };
    // The Freeze case supplies the other four actions, so a lookup that stops early would miss it.
    // The Trottle case offers the spelling Throttle, which must not be accepted in its place; that
    // map lacks the other actions too, yet the message must name Trottle.
    const Case cases[] = {
        {"no map", R"~({"name":"InputControls","maps":[{"name":"Menu"}]})~", "\"BoatControls\""},
        {"no Freeze",
         R"~({"maps":[{"name":"BoatControls","actions":[{"name":"Trottle"},{"name":"Time"},{"name":"Steering"},{"name":"Reset"}]}]})~",
         "\"Freeze\""},
        {"no Trottle", R"~({"maps":[{"name":"BoatControls","actions":[{"name":"Throttle"}]}]})~",
         "\"Trottle\""},
        {"not JSON", R"~({"maps":[)~", "not valid JSON"},
    };
    for (const Case& c : cases) {
        try {
            InputControls controls(c.json);
            // Reached only when the constructor returns normally. ADD_FAILURE is not fatal, so the
            // loop still tries the cases that follow.
            ADD_FAILURE() << c.why << ": built";
        } catch (const InputAssetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.why << ": " << e.what();
        }
    }
}

namespace {
// Writes each callback into one list as action and phase, in the order they arrive. The test
// compares whole lists, so a missing, extra or misplaced call fails it.
struct Listener : InputControls::IBoatControlsActions {
    std::vector<std::string> calls;
    void OnTrottle(const InputAction::CallbackContext& c) override { Note("Trottle", c); }
    void OnTime(const InputAction::CallbackContext& c) override { Note("Time", c); }
    void OnSteering(const InputAction::CallbackContext& c) override { Note("Steering", c); }
    void OnReset(const InputAction::CallbackContext& c) override { Note("Reset", c); }
    void OnFreeze(const InputAction::CallbackContext& c) override { Note("Freeze", c); }
    // Asks for started first, then performed, and writes whatever is left as canceled; a context
    // in none of the three phases would therefore also read as canceled.
    void Note(const char* a, const InputAction::CallbackContext& c) {
        calls.push_back(std::string(a) + (c.started()     ? " started"
                                          : c.performed() ? " performed"
                                                          : " canceled"));
    }
};
} // namespace

// The listener is exchanged while F is held down, so one press is split: the first listener sees
// Freeze start and perform, the second sees only its cancel. After that, null leaves neither
// listener attached, and the release of 2 must reach nobody.
TEST(InputControls, SetCallbacksSwapsTheListener) {
    Log::SetQuiet(true);
    // Declared first and so destroyed last, after the controls and both listeners.
    Runtime rt;
    InputControls controls;
    Listener first, second;
    auto map = controls.BoatControls();
    map.SetCallbacks(&first);
    // Enabled once only: the map has to stay enabled through the later SetCallbacks call, or the
    // second list would come out short.
    map.Enable();
    ASSERT_TRUE(InputSystem::PushKey(Key::F, true));
    rt.Frame(0.02f);
    map.SetCallbacks(&second);
    ASSERT_TRUE(InputSystem::PushKey(Key::F, false));
    // Key 2 is the positive half of Time's Keyboard composite, so this also shows a composite part
    // driving its action. Release and press fall in the same frame, and the expected list wants
    // Freeze's cancel before Time's start.
    ASSERT_TRUE(InputSystem::PushKey(Key::Digit2, true));
    rt.Frame(0.02f);
    map.SetCallbacks(nullptr);
    ASSERT_TRUE(InputSystem::PushKey(Key::Digit2, false));
    rt.Frame(0.02f);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"Freeze started", "Freeze performed"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"Freeze canceled", "Time started", "Time performed"}));
}
