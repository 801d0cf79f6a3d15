// The UI tree without a screen: layout, draw order, hit-testing, focus navigation, controls and
// templates, driven by injected input.
#include <gtest/gtest.h>

#include "platform/core/Runtime.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Ui.h"

namespace Skerrow {
namespace {

// Runs the UI system with no window: each test builds a small tree under a root canvas, feeds it
// input structs and checks rectangles, focus, values or callbacks. The helpers create widgets in
// canvas units measured from an anchor with y up, while pointer positions are screen pixels from
// the top left. At 1280x720 the scale is 1, so a widget at canvas offset {0, 100} from the centre
// is clicked at {640, 260}. Input passed to Process takes effect within that call, so callbacks
// can be checked right after it. Rectangles and HitTest are read after an explicit Layout or a
// Process.
class UiTree : public ::testing::Test {
protected:
    void SetUp() override {
        ui = &rt.System<UiSystem>();
        // The size is fixed before anything is laid out, because the pixel positions written into
        // the tests hold only for a 1280x720 screen at scale 1.
        ui->SetScreenSize({1280, 720});
        root = &rt.CreateObject("root");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
    }
    // The one anchor makes both anchor corners the same point, so sizeDelta is the plain size and
    // pos runs from that point to the pivot. With anchor and pivot {1, 1}, pos {-20, -10} and size
    // {200, 50}, the right edge is at 1280 - 20 = 1260 and the left at 1060.
    RectTransform& Box(GameObject& parent, const char* name, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
        GameObject& go = rt.CreateObject(name);
        go.transform().SetParent(&parent.transform(), false);
        auto& r = go.AddComponent<RectTransform>();
        r.SetAnchor(anchor);
        r.pivot = pivot;
        r.anchoredPosition = pos;
        r.sizeDelta = size;
        return r;
    }
    Button& MakeButton(const char* name, Vec2 pos) {
        RectTransform& r = Box(*root, name, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, {100, 40});
        // The image gives the button a graphic for the pointer to hit; the tests click on the
        // button through it.
        r.gameObject().AddComponent<UiImage>();
        return r.gameObject().AddComponent<Button>();
    }
    // Press and release go in one input at the same point with the same pointer id, so a single
    // Process call sees the whole click.
    UiInput Click(Vec2 px) {
        UiInput in;
        in.pointers.push_back({0, px, UiInput::Pointer::Kind::Down});
        in.pointers.push_back({0, px, UiInput::Pointer::Kind::Up});
        return in;
    }
    // y is +1 for up and -1 for down, as in canvas units and opposite to pointer pixels.
    UiInput Nav(int x, int y) {
        UiInput in;
        in.navX = x;
        in.navY = y;
        in.fromNavigation = true;
        return in;
    }

    // Owns the objects and the UI system that ui and root point to. GoogleTest builds a new
    // fixture for each test, so no focus or widget carries over from one to the next.
    Runtime rt;
    UiSystem* ui = nullptr;
    GameObject* root = nullptr;
};

TEST_F(UiTree, AnchorsAndPivotsFollowTheScreen) {
    // A corner widget keeps its margin; a stretched one keeps its insets; canvas units scale by
    // the shorter side.
    RectTransform& corner = Box(*root, "corner", {1, 1}, {1, 1}, {-20, -10}, {200, 50});
    RectTransform& bar = Box(*root, "bar", {0, 0}, {0.5f, 0}, {0, 0}, {0, 30});
    // Moving only the far anchor to the right edge stretches the bar, and sizeDelta.x then becomes
    // a difference from the parent's width: 1280 - 40 = 1240, which the centred pivot splits into
    // insets of 20 on each side.
    bar.anchorMax = {1, 0};
    bar.sizeDelta = {-40, 30};
    struct Case {
        Vec2 screen;
        float scale;
        Rect cornerPx, barPx;
    };
    // Expected values are in pixels with y down. At 640x360 the scale is 360 / 720 = 0.5, so the
    // corner's 200x50 becomes 100x25 and its margins 10 and 5. On the tall screen the scale is 720
    // / 720 = 1 and the canvas is 720 units wide, so the corner starts at 720 - 20 - 200 = 500.
    const Case cases[] = {
        {{1280, 720}, 1.0f, {1060, 10, 200, 50}, {20, 690, 1240, 30}},
        {{640, 360}, 0.5f, {530, 5, 100, 25}, {10, 345, 620, 15}},
        {{3840, 2160}, 3.0f, {3180, 30, 600, 150}, {60, 2070, 3720, 90}},
        // A tall screen: the shorter side (its width) sets the scale.
        {{720, 1280}, 1.0f, {500, 10, 200, 50}, {20, 1250, 680, 30}},
    };
    for (const Case& c : cases) {
        ui->SetScreenSize(c.screen);
        // Changing the screen size alone is not relied on to move the rectangles; they are read
        // after this pass.
        ui->Layout();
        EXPECT_FLOAT_EQ(ui->canvasScale(), c.scale);
        const Rect a = corner.screenRect(), b = bar.screenRect();
        EXPECT_NEAR(a.x, c.cornerPx.x, 1e-3) << c.screen.x;
        EXPECT_NEAR(a.y, c.cornerPx.y, 1e-3) << c.screen.x;
        EXPECT_NEAR(a.width, c.cornerPx.width, 1e-3) << c.screen.x;
        EXPECT_NEAR(a.height, c.cornerPx.height, 1e-3) << c.screen.x;
        EXPECT_NEAR(b.x, c.barPx.x, 1e-3) << c.screen.x;
        EXPECT_NEAR(b.y, c.barPx.y, 1e-3) << c.screen.x;
        EXPECT_NEAR(b.width, c.barPx.width, 1e-3) << c.screen.x;
        EXPECT_NEAR(b.height, c.barPx.height, 1e-3) << c.screen.x;
    }
}

TEST_F(UiTree, ChildrenNestInTheirParentAndInactiveSubtreesVanish) {
    RectTransform& panel = Box(*root, "panel", {0, 0}, {0, 0}, {100, 100}, {400, 200});
    RectTransform& inner = Box(panel.gameObject(), "inner", {1, 1}, {1, 1}, {-10, -10}, {50, 20});
    ui->Layout();
    // The panel's top right corner is at (500, 300) in canvas units. Ten units in from it, less
    // the 50x20 size, gives (440, 270), measured from the bottom left.
    EXPECT_FLOAT_EQ(inner.canvasRect().x, 440);
    EXPECT_FLOAT_EQ(inner.canvasRect().y, 270);
    inner.gameObject().AddComponent<UiImage>();
    // HitTest takes pixels from the top, hence 720 - 280: canvas height 280 lies inside the inner
    // box's 270 to 290.
    EXPECT_NE(ui->HitTest({450, 720 - 280}), nullptr);
    panel.gameObject().SetActive(false);
    ui->Layout();
    EXPECT_EQ(ui->HitTest({450, 720 - 280}), nullptr);
}

TEST_F(UiTree, AHiddenCanvasIsNeitherHitNorClickedButStaysActive) {
    Button& b = MakeButton("b", {0, 0});
    int clicks = 0;
    b.onClick.Add([&] { ++clicks; });
    Canvas& canvas = *root->GetComponent<Canvas>();
    canvas.visible = false;
    ui->Process(Click({640, 360}));
    EXPECT_EQ(ui->HitTest({640, 360}), nullptr);
    EXPECT_EQ(clicks, 0);
    // This is what sets a hidden canvas apart from SetActive(false): the components under it stay
    // enabled, and only drawing and input pass it by.
    EXPECT_TRUE(b.isActiveAndEnabled());
    canvas.visible = true;
    ui->Process(Click({640, 360}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTree, HitTestingTakesTheLastDrawnAndSiblingOrderDecides) {
    Button& under = MakeButton("under", {0, 0});
    RectTransform& cover = Box(*root, "cover", {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 0}, {100, 40});
    UiImage& coverImg = cover.gameObject().AddComponent<UiImage>();
    int clicks = 0;
    under.onClick.Add([&] { ++clicks; });
    // The button spans x 590 to 690 and the cover 630 to 730, so 660 lies on both and 600 on the
    // button alone. The count runs on through the whole test, so each expectation adds at most one
    // click to the last.
    ui->Process(Click({640 + 20, 360})); // where the cover overlaps the button
    EXPECT_EQ(clicks, 0);
    ui->Process(Click({640 - 40, 360})); // the button's own part
    EXPECT_EQ(clicks, 1);
    // Moving the cover first in sibling order draws it under the button.
    cover.transform().SetSiblingIndex(0);
    ui->Process(Click({640 + 20, 360}));
    EXPECT_EQ(clicks, 2);
    // A graphic that is not a raycast target lets the pointer through.
    cover.transform().SetSiblingIndex(1);
    coverImg.raycastTarget = false;
    ui->Process(Click({640 + 20, 360}));
    EXPECT_EQ(clicks, 3);
}

TEST_F(UiTree, AClickNeedsPressAndReleaseOnTheSameControl) {
    Button& a = MakeButton("a", {-200, 0});
    Button& b = MakeButton("b", {200, 0});
    int ca = 0, cb = 0;
    a.onClick.Add([&] { ++ca; });
    b.onClick.Add([&] { ++cb; });
    // One pointer goes down on a, centred at x 640 - 200 = 440, and comes up on b at 840. Neither
    // may count it as a click.
    UiInput in;
    in.pointers.push_back({0, {440, 360}, UiInput::Pointer::Kind::Down});
    in.pointers.push_back({0, {840, 360}, UiInput::Pointer::Kind::Up});
    ui->Process(in);
    EXPECT_EQ(ca + cb, 0);
    // Two fingers at once press two controls.
    UiInput touch;
    // The presses and releases interleave, and the second finger lifts first, so each press has to
    // be remembered by pointer id for both clicks to arrive.
    touch.pointers.push_back({1, {440, 360}, UiInput::Pointer::Kind::Down});
    touch.pointers.push_back({2, {840, 360}, UiInput::Pointer::Kind::Down});
    touch.pointers.push_back({2, {840, 360}, UiInput::Pointer::Kind::Up});
    touch.pointers.push_back({1, {440, 360}, UiInput::Pointer::Kind::Up});
    ui->Process(touch);
    EXPECT_EQ(ca, 1);
    EXPECT_EQ(cb, 1);
}

TEST_F(UiTree, FocusMovesToTheNearestControlInTheDirection) {
    // A column of three and one to the right of the middle one.
    Button& top = MakeButton("top", {0, 100});
    Button& mid = MakeButton("mid", {0, 0});
    Button& bottom = MakeButton("bottom", {0, -100});
    Button& right = MakeButton("right", {300, 10});
    // Sits between mid and bottom, nearer to either than they are to each other, so a search that
    // failed to skip it would stop here.
    Button& disabled = MakeButton("disabled", {0, -50});
    disabled.interactable = false;
    ui->Process(Nav(0, -1)); // nothing focused: the first control takes it
    EXPECT_EQ(ui->focused(), &top);
    struct Step {
        int x, y;
        Selectable* expect;
    };
    // From top, mid wins over right, which is almost as far down but 300 to the side. The second
    // move down from bottom finds nothing below and stays put: focus does not wrap round to the
    // top.
    const Step steps[] = {{0, -1, &mid},    {1, 0, &right},   {-1, 0, &mid},
                          {0, -1, &bottom}, {0, -1, &bottom}, {0, 1, &mid}};
    for (const Step& s : steps) {
        ui->Process(Nav(s.x, s.y));
        EXPECT_EQ(ui->focused(), s.expect) << s.x << "," << s.y;
    }
    EXPECT_TRUE(ui->focusVisible());
    int presses = 0;
    mid.onClick.Add([&] { ++presses; });
    UiInput submit;
    submit.submit = true;
    ui->Process(submit);
    EXPECT_EQ(presses, 1);
    // Hiding the focused control drops the focus; an auto-focus control then takes it.
    bottom.autoFocus = true;
    // The hidden control cannot keep the focus, or a later submit would press something off the
    // screen. An empty input is enough for Process to notice and hand the focus on.
    mid.gameObject().SetActive(false);
    ui->Process(UiInput{});
    EXPECT_EQ(ui->focused(), &bottom);
}

TEST_F(UiTree, TogglesSlidersAndTheirKeys) {
    RectTransform& tr = Box(*root, "toggle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {200, 40});
    tr.gameObject().AddComponent<UiImage>();
    Toggle& t = tr.gameObject().AddComponent<Toggle>();
    std::vector<bool> seen;
    t.onValueChanged.Add([&](bool v) { seen.push_back(v); });
    ui->Process(Click({640, 260}));
    ui->Process(Click({640, 260}));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    RectTransform& sr = Box(*root, "slider", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 30});
    sr.gameObject().AddComponent<UiImage>();
    Slider& s = sr.gameObject().AddComponent<Slider>();
    s.minValue = 0;
    s.maxValue = 10;
    s.wholeNumbers = true;
    float last = -1;
    s.onValueChanged.Add([&](float v) { last = v; });
    UiInput drag;
    // The slider spans x 540 to 740, so 690 is three quarters along, and 840 lies beyond the end,
    // where the value must stop at the maximum of 10. Dragging goes on although the pointer has
    // left the control.
    drag.pointers.push_back({0, {540 + 150, 360}, UiInput::Pointer::Kind::Down}); // 3/4 along
    drag.pointers.push_back({0, {540 + 300, 360}, UiInput::Pointer::Kind::Move}); // past the end
    drag.pointers.push_back({0, {540 + 300, 360}, UiInput::Pointer::Kind::Up});
    ui->Process(drag);
    EXPECT_EQ(last, 10);
    ui->SetFocus(&s);
    ui->Process(Nav(-1, 0));
    EXPECT_EQ(s.value(), 9); // left / right step the focused slider
    s.SetValue(-5);
    EXPECT_EQ(s.value(), 0);
    // NaN fails every ordered comparison, so a plain range check can let it through. The value
    // must read 0 here, which is both the value before the call and the minimum.
    s.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s.value(), 0);
}

TEST_F(UiTree, InputFieldEditsWithCaretAndSelection) {
    RectTransform& r = Box(*root, "field", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 40});
    r.gameObject().AddComponent<UiImage>();
    InputField& f = r.gameObject().AddComponent<InputField>();
    f.characterLimit = 6;
    std::string changed, ended;
    f.onValueChanged.Add([&](const std::string& s) { changed = s; });
    f.onEndEdit.Add([&](const std::string& s) { ended = s; });
    f.SetText("Åsa", false);
    ui->SetFocus(&f); // focus selects all: typing replaces
    EXPECT_EQ(f.selectedText(), "Åsa");
    UiInput typed;
    typed.text = "Bo\tat"; // control characters are dropped
    ui->Process(typed);
    EXPECT_EQ(f.text(), "Boat");
    using K = InputField::EditKey;
    struct Step {
        K key;
        bool shift;
        const char* text;
        int caret;
        const char* selected;
    };
    // Each step starts from the state the one before left, beginning with the caret at 4, after
    // "Boat". Shift+Left from 3 selects "a", so Backspace removes just that selection and leaves
    // "Bot" with the caret at 2. Home and Delete then take the "B", and Shift+End selects the
    // remaining "ot".
    const Step steps[] = {
        {K::Left, false, "Boat", 3, ""},      {K::Left, true, "Boat", 2, "a"},
        {K::Backspace, false, "Bot", 2, ""},  {K::Home, false, "Bot", 0, ""},
        {K::Delete, false, "ot", 0, ""},      {K::End, true, "ot", 2, "ot"},
        {K::SelectAll, false, "ot", 2, "ot"},
    };
    for (const Step& s : steps) {
        f.Edit(s.key, s.shift);
        EXPECT_EQ(f.text(), s.text);
        EXPECT_EQ(f.caret(), s.caret);
        EXPECT_EQ(f.selectedText(), s.selected);
    }
    // The limit counts characters, not bytes: the six that fit take nine bytes in UTF-8, since Æ
    // and both ø need two each.
    f.InsertText("Ærøskøbing"); // replaces the selection, cut at six characters
    EXPECT_EQ(f.text(), "Ærøskø");
    EXPECT_EQ(changed, "Ærøskø");
    f.Edit(K::Backspace);
    EXPECT_EQ(f.text(), "Ærøsk"); // a whole two-byte character goes
    // Losing the focus ends the edit, and onEndEdit gets the text as it stands then, after the
    // Backspace.
    ui->SetFocus(nullptr);
    EXPECT_EQ(ended, "Ærøsk");
}

TEST_F(UiTree, TemplatesBuildTreesAndNameTheFaultyPlace) {
    const char* good = R"({"name": "Menu", "canvas": {"sortOrder": 2}, "children": [
        {"type": "Label", "name": "title", "text": "Skerrow", "fontSize": 60, "align": "center",
         "rect": {"anchor": [0.5, 1], "pivot": [0.5, 1], "position": [0, -20], "size": [600, 80]}},
        {"type": "Panel", "name": "list", "rect": {"stretch": 100}, "children": [
            {"type": "Button", "name": "start", "label": "Start", "autoFocus": true,
             "rect": {"size": [240, 60]}},
            {"type": "Slider", "name": "laps", "min": 1, "max": 9, "value": 3, "wholeNumbers": true},
            {"type": "Toggle", "name": "reverse", "label": "Reverse", "isOn": true},
            {"type": "InputField", "name": "player", "placeholder": "Your name", "characterLimit": 16}]}]})";
    // The second argument is the name that error messages begin with, as the faulty templates
    // below show. Parsing makes no objects; Instantiate does, here with no parent, as the template
    // brings its own canvas.
    const UiTemplate t = UiTemplate::Parse(good, "ui/menu.json");
    GameObject& menu = t.Instantiate(nullptr, rt);
    EXPECT_EQ(menu.GetComponent<Canvas>()->sortOrder, 2);
    ASSERT_NE(FindUi<Label>(menu, "title"), nullptr);
    EXPECT_EQ(FindUi<Label>(menu, "title")->text(), "Skerrow");
    // A button's "label" key becomes a child object named Label. A name may be a path, as here, or
    // a bare name found deeper in the tree, as "laps" is inside "list".
    EXPECT_EQ(FindUi<Label>(menu, "list/start/Label")->text(), "Start");
    EXPECT_EQ(FindUi<Slider>(menu, "laps")->value(), 3);
    EXPECT_TRUE(FindUi<Toggle>(menu, "reverse")->isOn());
    ui->Process(UiInput{});
    EXPECT_EQ(ui->focused(), FindUi<Button>(menu, "start"));

    struct Bad {
        const char* json;
        const char* message;
    };
    // Each message names the template and a slash-separated path to the fault, with array
    // positions counted from 0. The last entry is cut off in the middle of the JSON, so there is
    // no tree to point into and a byte position is given instead.
    const Bad bad[] = {
        {R"({"children": [{"type": "Buton"}]})",
         "ui/bad.json: /children/0/type: unknown widget type 'Buton'"},
        {R"({"children": [{"name": "x"}]})", "ui/bad.json: /children/0: missing \"type\""},
        {R"({"children": [{"type": "Label", "colour": "#fff"}]})",
         "ui/bad.json: /children/0/colour: unknown key"},
        {R"({"children": [{"type": "Image", "color": "red"}]})",
         "ui/bad.json: /children/0/color: expected a colour"},
        {R"({"children": [{"type": "Panel", "rect": {"size": [1]}}]})",
         "ui/bad.json: /children/0/rect/size: expected two"},
        {R"({"children": [{"type": "Label", "align": "middle"}]})",
         "ui/bad.json: /children/0/align: expected one of"},
        {R"({"children": [)", "ui/bad.json: byte"},
    };
    for (const Bad& b : bad) {
        try {
            UiTemplate::Parse(b.json, "ui/bad.json");
            ADD_FAILURE() << b.json;
        } catch (const UiTemplateError& e) {
            // rfind with start 0 can match only at the beginning, so this is a prefix test, and
            // the table leaves out the variable end of a message such as the byte number.
            EXPECT_EQ(std::string(e.what()).rfind(b.message, 0), 0u) << e.what();
        }
    }
}

TEST_F(UiTree, ShippedTemplatesLoadThroughTheAssetService) {
    Assets& assets = rt.System<Assets>();
    // Reads the real content directory, so a broken shipped template fails here with its own
    // message. The streamed errors.front() is evaluated only when the check fails, when the list
    // is not empty.
    const auto errors = RegisterUiTemplates(assets, (Resources::ContentDir() / "ui").string());
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(assets.HasTemplate("ui/loading"));
}

} // namespace
} // namespace Skerrow
