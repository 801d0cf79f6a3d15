// Action assets from JSON text: what loads, and how bad text fails.
#include "InputTestSupport.h"

using namespace InputTest;

namespace {

// Gives the loader's message as plain text, so a case can be checked by substring. Only
// InputAssetError is caught: a different exception type leaves this function and fails the calling
// test, which holds the loader to a single error type for bad text.
std::string ErrorOf(const std::string& json) {
    try {
        // The asset made here is dropped at once; only whether the call throws matters.
        InputActionAsset::FromJson(json);
    } catch (const InputAssetError& e) {
        return e.what();
    }
    // Stands in for a message when nothing was thrown. It contains none of the texts the cases
    // look for, so bad text that loads shows up as a failed expectation with "(loaded)" in the
    // output.
    return "(loaded)";
}

// Wraps comma-separated JSON objects in an asset with one map. Either argument may be empty, which
// gives an empty array. The text is pasted in unescaped, so the caller must pass valid JSON
// pieces. The first action or binding passed is element 0 of its array, which is what mentions
// such as "actions[0]" and "bindings[0]" count on.
std::string MapWith(const std::string& actions, const std::string& bindings) {
    return R"~({"name":"A","maps":[{"name":"M","actions":[)~" + actions + R"~(],"bindings":[)~" + bindings +
           "]}]}";
}

} // namespace

TEST(AssetLoad, ReadsEveryFieldOfThePublishedForm) {
    // The raw strings need the ~ in their delimiter: values such as "Hold(duration=0.3)" contain a
    // parenthesis followed by a quote, which would end a plain raw string in the middle of the
    // JSON.
    const auto asset = InputActionAsset::FromJson(R"~({
        "name": "Controls",
        "maps": [{
            "name": "Driving", "id": "0f3c",
            "actions": [
                {"name": "Steer", "type": "Value", "id": "a1", "expectedControlType": "Axis",
                 "processors": "AxisDeadzone(min=0.1,max=1)", "interactions": "", "initialStateCheck": true},
                {"name": "Fire", "type": "Button", "id": "a2", "expectedControlType": "",
                 "processors": "", "interactions": "Hold(duration=0.3)"}
            ],
            "bindings": [
                {"name": "Keys", "id": "b1", "path": "1DAxis(whichSideWins=1)", "interactions": "",
                 "processors": "Invert", "groups": "", "action": "Steer", "isComposite": true,
                 "isPartOfComposite": false},
                {"name": "negative", "id": "b2", "path": "<Keyboard>/a", "interactions": "", "processors": "",
                 "groups": "Keyboard", "action": "Steer", "isComposite": false, "isPartOfComposite": true},
                {"name": "positive", "id": "b3", "path": "<Keyboard>/d", "groups": "Keyboard",
                 "action": "Steer", "isPartOfComposite": true},
                {"name": "", "id": "b4", "path": "<Gamepad>/buttonSouth", "interactions": "Tap",
                 "groups": ";Gamepad", "action": "a2"}
            ]
        }],
        "controlSchemes": [
            {"name": "Pad", "bindingGroup": "Gamepad",
             "devices": [{"devicePath": "<Gamepad>", "isOptional": false, "isOR": false}]}
        ]
    })~");
    EXPECT_EQ(asset->name(), "Controls");
    // Fatal on purpose: the lines below index the vector, so the test has to stop here if the size
    // is wrong.
    ASSERT_EQ(asset->actionMaps().size(), 1u);
    const InputActionMap& map = *asset->actionMaps()[0];
    // Ids are kept as the text that was given; a short one like this needs no particular form.
    EXPECT_EQ(map.id(), "0f3c");
    const InputAction& steer = *map.actions()[0];
    EXPECT_EQ(steer.type(), InputActionType::Value);
    EXPECT_EQ(steer.expectedControlType(), "Axis");
    EXPECT_EQ(steer.processors(), "AxisDeadzone(min=0.1,max=1)");
    EXPECT_TRUE(steer.initialStateCheck());
    EXPECT_EQ(map.actions()[1]->type(), InputActionType::Button);
    EXPECT_EQ(map.actions()[1]->interactions(), "Hold(duration=0.3)");

    // A composite, its parts and ordinary bindings share one flat list in JSON order: the
    // composite is 0, its parts are 1 and 2, and the button is 3.
    ASSERT_EQ(map.bindings().size(), 4u);
    EXPECT_TRUE(map.bindings()[0].isComposite);
    // The path of a composite keeps its parameters as written, not just the name before the
    // parenthesis.
    EXPECT_EQ(map.bindings()[0].path, "1DAxis(whichSideWins=1)");
    EXPECT_TRUE(map.bindings()[2].isPartOfComposite);
    EXPECT_EQ(map.bindings()[3].groups, ";Gamepad");
    // The raw field keeps its leading semicolon, while the split list drops the empty piece before
    // it: ";Gamepad" gives one group, not two.
    EXPECT_EQ(map.bindings()[3].GroupList(), std::vector<std::string>{"Gamepad"});
    // The binding named its action by id; composites and parts belong to their action.
    EXPECT_EQ(steer.bindings().size(), 3u);
    // This is binding b4, whose "action" is "a2", the id of Fire and not its name.
    EXPECT_EQ(map.actions()[1]->bindings().size(), 1u);

    ASSERT_EQ(asset->controlSchemes().size(), 1u);
    EXPECT_EQ(asset->controlSchemes()[0].bindingGroup, "Gamepad");
    EXPECT_EQ(asset->controlSchemes()[0].deviceRequirements[0].controlPath, "<Gamepad>");
}

// The large asset at the end also shows that parts may omit "action" when they follow a composite,
// as "modifier" and "button" do, and that a part name may differ in case, as "Left" does.
TEST(AssetLoad, SparseAssetsLoad) {
    // Everything but names may be left out; schemes default their group to their name.
    EXPECT_EQ(InputActionAsset::FromJson("{}")->actionMaps().size(), 0u);
    const auto a = InputActionAsset::FromJson(
        R"~({"maps":[{"name":"m","actions":[{"name":"x"}]}],"controlSchemes":[{"name":"Touch"}]})~");
    // An action with no "type" reads as Value.
    EXPECT_EQ(a->actionMaps()[0]->actions()[0]->type(), InputActionType::Value);
    EXPECT_EQ(a->controlSchemes()[0].bindingGroup, "Touch");
    // Composites and interactions of every kind we know.
    EXPECT_NO_THROW(InputActionAsset::FromJson(MapWith(
        R"~({"name":"v","type":"PassThrough","interactions":"Press(behavior=2),SlowTap;MultiTap(tapCount=4,tapTime=0.3)"})~",
        R"~({"path":"2DVector(mode=2)","action":"v","isComposite":true},
           {"name":"up","path":"<Keyboard>/w","action":"v","isPartOfComposite":true},
           {"name":"Left","path":"<Keyboard>/a","action":"v","isPartOfComposite":true},
           {"path":"ButtonWithOneModifier","action":"v","isComposite":true},
           {"name":"modifier","path":"<Keyboard>/leftCtrl","isPartOfComposite":true},
           {"name":"button","path":"<Keyboard>/*","isPartOfComposite":true},
           {"path":"<Gamepad>/leftStick","processors":"StickDeadzone,ScaleVector2(x=2,y=1),NormalizeVector2","action":"v"})~")));
}

// Each row must make the loader throw, and its message must contain every listed fragment. Binding
// indexes count the composite itself, so a wrong part right after its composite is reported as
// bindings[1].
TEST(AssetLoad, BadTextFailsNamingWhatAndWhere) {
    // "why" only labels a failure in the output. "mentions" are substrings that must all occur, in
    // whatever order, so the wording around them can change freely.
    struct Case {
        const char* why;
        std::string json;
        std::vector<std::string> mentions;
    };
    // The numeric rows sit just past different limits: 1e400 overflows a double, 1e39 fits a
    // double but not a float (about 3.4e38), and 1e10 exceeds a 32-bit int. The NaN rows matter
    // because every ordered comparison with NaN is false, so a plain "below min or above max" test
    // would let it through. The two duplicate rows differ only in case, so names must clash
    // regardless of case.
    const std::vector<Case> cases = {
        {"not JSON", R"~({"maps": [ {"name": "m", })~", {"not valid JSON", "line"}},
        {"not an object", "[1, 2]", {"JSON object"}},
        {"maps not an array", R"~({"maps": {}})~", {"\"maps\" must be an array"}},
        {"map without a name", R"~({"maps":[{"actions":[]}]})~", {"maps[0]", "missing \"name\""}},
        {"name of the wrong type", R"~({"maps":[{"name":3}]})~", {"\"name\" must be a string"}},
        {"duplicate map", R"~({"maps":[{"name":"m"},{"name":"M"}]})~", {"duplicate action map"}},
        {"unknown action type", MapWith(R"~({"name":"a","type":"Trigger"})~", ""), {"\"a\"", "Trigger"}},
        {"duplicate action", MapWith(R"~({"name":"a"},{"name":"A"})~", ""), {"duplicate action \"A\""}},
        {"unknown processor",
         MapWith(R"~({"name":"a","processors":"Smooth(x=1)"})~", ""),
         {"\"a\"", "unknown processor \"Smooth\""}},
        {"processor parameter not a number",
         MapWith(R"~({"name":"a","processors":"AxisDeadzone(min=low)"})~", ""),
         {"AxisDeadzone", "\"min\" is not a number"}},
        {"unknown processor parameter",
         MapWith(R"~({"name":"a","processors":"Clamp(lo=1)"})~", ""),
         {"Clamp", "unknown parameter \"lo\""}},
        {"deadzone min above max",
         MapWith(R"~({"name":"a","processors":"AxisDeadzone(min=0.9,max=0.2)"})~", ""),
         {"AxisDeadzone", "min < max"}},
        {"unbalanced parentheses",
         MapWith(R"~({"name":"a","interactions":"MultiTap(tapCount=3"})~", ""),
         {"missing ')'"}},
        {"unknown interaction",
         MapWith(R"~({"name":"a","interactions":"DoubleClick"})~", ""),
         {"unknown interaction \"DoubleClick\""}},
        {"tap count of zero",
         MapWith(R"~({"name":"a"})~",
                 R"~({"path":"<Keyboard>/a","interactions":"MultiTap(tapCount=0)","action":"a"})~"),
         {"bindings[0]", "tapCount"}},
        {"part without composite",
         MapWith(R"~({"name":"a"})~",
                 R"~({"name":"negative","path":"<Keyboard>/a","isPartOfComposite":true})~"),
         {"bindings[0]", "does not follow a composite"}},
        {"part the composite lacks",
         MapWith(
             R"~({"name":"a"})~",
             R"~({"path":"1DAxis","isComposite":true,"action":"a"},{"name":"up","path":"<Keyboard>/w","isPartOfComposite":true})~"),
         {"bindings[1]", "1DAxis has no part \"up\"", "negative, positive"}},
        {"unknown composite",
         MapWith(R"~({"name":"a"})~", R"~({"path":"3DAxis","isComposite":true,"action":"a"})~"),
         {"unknown composite \"3DAxis\""}},
        {"bad control path",
         MapWith(R"~({"name":"a"})~", R"~({"path":"<Gamepad/start","action":"a"})~"),
         {"bindings[0]", "<Gamepad/start", "unbalanced"}},
        {"flag of the wrong type",
         MapWith(R"~({"name":"a"})~", R"~({"path":"<Keyboard>/a","isComposite":"yes"})~"),
         {"\"isComposite\" must be true or false"}},
        {"number too large for a double",
         "{\"name\": \"x\",\n \"maps\": [1e400]}",
         {"1e400", "line 2", "out of range"}},
        {"number too large for a float",
         MapWith(R"~({"name":"a","processors":"Scale(factor=1e39)"})~", ""),
         {"Scale", "\"factor\" is out of range"}},
        {"NaN scale",
         MapWith(R"~({"name":"a","processors":"Scale(factor=nan)"})~", ""),
         {"\"factor\" is out of range"}},
        {"NaN clamp",
         MapWith(R"~({"name":"a","processors":"Clamp(min=nan,max=nan)"})~", ""),
         {"\"min\" is out of range"}},
        {"NaN deadzone",
         MapWith(R"~({"name":"a","processors":"AxisDeadzone(min=nan,max=nan)"})~", ""),
         {"\"min\" is out of range"}},
        {"infinite scale",
         MapWith(R"~({"name":"a","processors":"ScaleVector2(x=inf)"})~", ""),
         {"\"x\" is out of range"}},
        {"whole number beyond int",
         MapWith(R"~({"name":"a","interactions":"Press(behavior=1e10)"})~", ""),
         {"Press", "\"behavior\" is out of range"}},
        {"infinite tap count",
         MapWith(R"~({"name":"a"})~",
                 R"~({"path":"<Keyboard>/a","interactions":"MultiTap(tapCount=inf)","action":"a"})~"),
         {"bindings[0]", "\"tapCount\" is out of range"}},
        {"action id of the wrong type",
         MapWith(R"~({"name":"a","id":5})~", ""),
         {"actions[0]", "\"id\" must be a string"}},
        {"map id of the wrong type",
         R"~({"maps":[{"name":"m","id":[]}]})~",
         {"\"m\"", "\"id\" must be a string"}},
        {"scheme device without a path",
         R"~({"controlSchemes":[{"name":"Pad","devices":[{"isOptional":true}]}]})~",
         {"controlSchemes[0]", "\"Pad\"", "missing \"devicePath\""}},
    };
    for (const Case& c : cases) {
        const std::string err = ErrorOf(c.json);
        for (const std::string& m : c.mentions)
            EXPECT_NE(err.find(m), std::string::npos) << c.why << ": \"" << err << "\" should mention " << m;
        // The place is given once, not repeated by each level that passes the error on.
        const size_t first = err.find("action asset");
        EXPECT_NE(first, std::string::npos) << c.why << ": " << err;
        // If the phrase was missing altogether, first is npos and first + 1 wraps to 0; the search
        // then runs over the whole text, finds nothing again, and only the expectation above
        // fails.
        EXPECT_EQ(err.find("action asset", first + 1), std::string::npos) << c.why << ": " << err;
    }
}

TEST(AssetLoad, LookupsByNamePathAndId) {
    const auto asset = InputActionAsset::FromJson(
        R"~({"name":"A","maps":[{"name":"Boat","id":"m-1","actions":[{"name":"Throttle","id":"t-1"}]},
                                {"name":"Menu","actions":[{"name":"Back"}]}],
            "controlSchemes":[{"name":"Gamepad"},{"name":"Keyboard"}]})~");
    InputAction* throttle = asset->FindAction("Boat/Throttle");
    // Fatal because the pointer is dereferenced further down.
    ASSERT_NE(throttle, nullptr);
    EXPECT_EQ(asset->FindAction("throttle"), throttle); // any case
    // An action id is given in braces here, while the map id below is found without them.
    EXPECT_EQ(asset->FindAction("{t-1}"), throttle);
    EXPECT_EQ(asset->FindActionMap("m-1"), throttle->actionMap());
    // The map part of the path is binding: Throttle exists in Boat, but it is not looked for
    // outside Menu.
    EXPECT_EQ(asset->FindAction("Menu/Throttle"), nullptr);
    EXPECT_TRUE(asset->Contains(*throttle));
    // Counts over both maps, one action in each.
    EXPECT_EQ(asset->actions().size(), 2u);
    // The index is zero-based in JSON order, and -1 means not found.
    EXPECT_EQ(asset->FindControlSchemeIndex("keyboard"), 1);
    EXPECT_EQ(asset->FindControlSchemeIndex("Touch"), -1);
    // The second argument turns a failed lookup from a null result into an exception.
    EXPECT_THROW(asset->FindActionMap("Race", true), InputAssetError);
    try {
        throttle->actionMap()->FindAction("Brake", true);
        // Reached only if the lookup did not throw; it also returns from the test, skipping the
        // check below.
        FAIL();
    } catch (const InputAssetError& e) {
        EXPECT_NE(std::string(e.what()).find("\"Brake\""), std::string::npos);
        // The message has to name the map searched as well as the missing action.
        EXPECT_NE(std::string(e.what()).find("\"Boat\""), std::string::npos);
    }

    // Same map and action names in a separate asset: Contains must go by the action object itself,
    // not by its name.
    const auto other =
        InputActionAsset::FromJson(R"~({"maps":[{"name":"Boat","actions":[{"name":"Throttle"}]}]})~");
    EXPECT_FALSE(asset->Contains(*other->FindAction("Throttle")));
}
