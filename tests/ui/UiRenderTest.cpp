// The UI drawn over a real frame (offscreen, software GL): text and images land where their
// rectangles are, clipped to them, in one or two draw calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/ui/Ui.h"

namespace Skerrow {
namespace {

constexpr int kW = 320, kH = 180;

struct Frame {
    std::vector<uint8_t> px; // bottom row first
    int At(int x, int yTop, int c) const { return px[(static_cast<size_t>(kH - 1 - yTop) * kW + x) * 4 + c]; }
    // Pixels in a screen rectangle (top-left origin) whose red is above, green below a level.
    int Count(int x0, int y0, int x1, int y1, auto pred) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += pred(At(x, y, 0), At(x, y, 1), At(x, y, 2)) ? 1 : 0;
        return n;
    }
};

class UiRender : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceConfig c;
        c.offscreen = true;
        c.width = kW;
        c.height = kH;
        device = GraphicsDevice::Create(c);
        rt = std::make_unique<Runtime>();
        renderer = &rt->System<RenderSystem>();
        ui = &rt->System<UiSystem>();
        auto& cam = rt->CreateObject("Main Camera").AddComponent<Camera>();
        cam.backgroundColor = {0, 0, 0.5f, 1};
        cam.clearFlags = CameraClearFlags::SolidColor;
        root = &rt->CreateObject("hud");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
    }
    void TearDown() override {
        rt->Quit();
        rt.reset();
        device.reset();
    }
    Frame Draw() {
        rt->Frame(1 / 60.0f);
        return {device->ReadPixels()};
    }
    template <class T>
    T& Add(const char* name, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
        GameObject& go = rt->CreateObject(name);
        go.transform().SetParent(&root->transform(), false);
        auto& r = go.AddComponent<RectTransform>();
        r.SetAnchor(anchor);
        r.pivot = pivot;
        r.anchoredPosition = pos;
        r.sizeDelta = size;
        return go.AddComponent<T>();
    }

    std::unique_ptr<GraphicsDevice> device;
    std::unique_ptr<Runtime> rt;
    RenderSystem* renderer = nullptr;
    UiSystem* ui = nullptr;
    GameObject* root = nullptr;
};

TEST_F(UiRender, TextAndImagesAreDrawnInTheirRectanglesInFewDrawCalls) {
    ASSERT_TRUE(ui->hasDejaVu()) << "fonts-dejavu-core is part of the build recipe";
    // Reference 1280x720 on a 320x180 screen: scale 0.25.
    Label& lap = Add<Label>("lap", {0, 1}, {0, 1}, {40, -40}, {400, 120});
    lap.SetText("2/3");
    lap.fontSize = 96;
    lap.color = {1, 1, 1, 1};
    UiImage& box = Add<UiImage>("box", {1, 0}, {1, 0}, {-40, 40}, {200, 200});
    box.color = {1, 0, 0, 1};
    const Frame f = Draw();
    auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    auto red = [](int r, int g, int b) { return r > 200 && g < 40 && b < 40; };
    // The label's rectangle: x 10..110, y 10..40 in screen pixels.
    EXPECT_GT(f.Count(10, 10, 110, 40, white), 40);
    EXPECT_EQ(f.Count(0, 60, kW, kH, white), 0); // nothing white below it
    // The box: x 260..310, y 120..170.
    EXPECT_EQ(f.Count(262, 122, 308, 168, red), 46 * 46);
    EXPECT_EQ(f.Count(0, 0, 250, kH, red), 0);
    EXPECT_LE(renderer->lastFrame().overlayDrawCalls, 2);
    EXPECT_GE(renderer->lastFrame().overlayDrawCalls, 1);
}

TEST_F(UiRender, LongTextIsElidedOrClippedInsideItsRectangle) {
    Label& name = Add<Label>("name", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {240, 80});
    name.SetText("A racer with a very long name indeed");
    name.fontSize = 48;
    name.effect = TextEffect::None;
    const Frame f = Draw();
    const std::string shown = ui->ShownText(name);
    EXPECT_LT(shown.size(), name.text().size());
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
    auto lit = [](int r, int g, int b) { return r > 120 && g > 120 && b > 60; };
    // Rectangle: x 130..190, y 80..100; nothing lit outside it.
    EXPECT_GT(f.Count(130, 80, 190, 100, lit), 20);
    EXPECT_EQ(f.Count(0, 0, 128, kH, lit) + f.Count(192, 0, kW, kH, lit), 0);
    name.overflow = TextOverflow::Clip;
    const Frame g = Draw();
    EXPECT_EQ(g.Count(0, 0, 128, kH, lit) + g.Count(192, 0, kW, kH, lit), 0);
}

TEST_F(UiRender, TexturedImagesShowTheTextureUpright) {
    auto tex = std::make_shared<Texture2D>(2, 2);
    tex->SetPixel(0, 0, {0, 1, 0, 1}); // bottom row green
    tex->SetPixel(1, 0, {0, 1, 0, 1});
    tex->SetPixel(0, 1, {1, 0, 0, 1}); // top row red
    tex->SetPixel(1, 1, {1, 0, 0, 1});
    tex->SetFilterMode(FilterMode::Point);
    tex->Apply();
    UiImage& img = Add<UiImage>("map", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    img.texture = tex;
    const Frame f = Draw();
    EXPECT_GT(f.At(160, 70, 0), 200);  // top half red
    EXPECT_GT(f.At(160, 110, 1), 200); // bottom half green
}

// A text longer than its field, while edited: it scrolls so that the caret stays inside the
// field (the caret's pixels are the difference between a frame with it lit and one in its off
// blink), Home brings the start back, a click at the right edge lands at the end, and the
// unfocused field shows its start cut with an ellipsis.
TEST_F(UiRender, ALongTextScrollsSoTheCaretStaysInItsField) {
    // 150 x 30 px in the middle of the screen: x 85..235, y 75..105.
    const Vec2 mid{0.5f, 0.5f}, size{600, 120};
    Label& text = Add<Label>("text", mid, mid, {0, 0}, size);
    text.fontSize = 64;
    text.effect = TextEffect::None;
    text.color = {1, 0, 0, 1};
    UiImage& hit = Add<UiImage>("field", mid, mid, {0, 0}, size);
    hit.color = {1, 1, 1, 0};
    InputField& field = hit.gameObject().AddComponent<InputField>();
    field.textLabel = &text;
    field.characterLimit = 16;
    ui->SetFocus(&field);
    UiInput typed;
    typed.text = std::string(20, 'W');
    ui->Process(typed);
    ASSERT_EQ(field.text(), std::string(16, 'W')); // about 220 px of text
    // The caret's columns: lit just after an edit, dark 0.7 s later.
    auto caretColumns = [&](int& lo, int& hi) {
        field.Edit(field.caret() == 0 ? InputField::EditKey::Home : InputField::EditKey::End);
        const Frame on = Draw();
        for (int i = 0; i < 42; ++i)
            rt->Frame(1 / 60.0f);
        const Frame off = Draw();
        lo = kW, hi = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (on.At(x, y, 0) != off.At(x, y, 0)) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
    };
    auto red = [](int r, int, int) { return r > 100; };
    int lo = 0, hi = 0;
    caretColumns(lo, hi);
    EXPECT_GT(field.scroll(), 50);
    EXPECT_GE(lo, 85);
    EXPECT_LE(hi, 235);
    EXPECT_GE(hi, 225) << "the caret at the end of the text sits at the field's right edge";
    Frame f = Draw();
    EXPECT_EQ(f.Count(0, 0, 84, kH, red) + f.Count(236, 0, kW, kH, red), 0) << "drawn outside the field";
    EXPECT_GT(f.Count(215, 75, 235, 105, red), 30) << "the end of the text is in view";
    // A click at the right edge puts the caret at the end, where the scrolled text ends.
    field.Edit(InputField::EditKey::Left);
    UiInput click;
    click.pointers.push_back({0, {234, 90}, UiInput::Pointer::Kind::Down});
    click.pointers.push_back({0, {234, 90}, UiInput::Pointer::Kind::Up});
    ui->Process(click);
    EXPECT_EQ(field.caret(), 16);
    // Home: the start is back in view with the caret at the left edge.
    field.Edit(InputField::EditKey::Home);
    caretColumns(lo, hi);
    EXPECT_EQ(field.scroll(), 0);
    EXPECT_GE(lo, 85);
    EXPECT_LE(hi, 90);
    // Not being edited, the field shows its start, cut as the label cuts.
    field.Edit(InputField::EditKey::End);
    Draw();
    ui->SetFocus(nullptr);
    f = Draw();
    EXPECT_EQ(field.scroll(), 0);
    EXPECT_LT(ui->ShownText(text).size(), field.text().size());
    EXPECT_EQ(f.Count(0, 0, 84, kH, red) + f.Count(236, 0, kW, kH, red), 0);
}

} // namespace
} // namespace Skerrow

#include "platform/physics/HeightfieldCollider.h"
#include "platform/scene/Assets.h"
#include "race/RaceManager.h"
#include "ui/RaceUI.h"
#include "ui/RaceUiContent.h"

namespace Skerrow {
namespace {

TEST_F(UiRender, TheRaceHudShowsItsCountersAndAMapOfTheIsland) {
    // A round island 100 m across at the origin, the level's height field.
    GameObject& land = rt->CreateObject("Terrain");
    land.transform().SetPosition({-50, 0, -50});
    std::vector<float> h(33 * 33);
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x) {
            const float dx = static_cast<float>(x - 16), dz = static_cast<float>(z - 16);
            h[static_cast<size_t>(z * 33 + x)] = 12 - std::sqrt(dx * dx + dz * dz) * 1.2f;
        }
    land.AddComponent<HeightfieldCollider>().SetHeights(33, 33, h, {100, 100});
    UI::RegisterRaceUi(rt->System<Assets>());
    GameObject* hud = rt->System<Assets>().Instantiate(UI::kRaceUiTemplate);
    ASSERT_NE(hud, nullptr);
    auto* race = hud->GetComponent<UI::RaceUI>();
    race->Setup(0);
    race->SetGameplayUi(true);
    race->UpdateLapCounter(2);
    const Frame f = Draw();
    auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    auto green = [](int r, int g, int b) { return g > r + 30 && g > b + 20; };
    // The lap counter's box: 6..44 x 6..31 px on this 320x180 screen (a quarter of the reference).
    EXPECT_GT(f.Count(8, 14, 42, 31, white), 15);
    // The map: its frame's centre shows the island's grass, its corners the sea.
    EXPECT_GT(f.Count(31, 141, 39, 149, green), 40);
    EXPECT_EQ(f.Count(8, 118, 14, 124, green), 0);
    EXPECT_LE(renderer->lastFrame().overlayDrawCalls, 4);
    RaceManager::raceStarted.RemoveAll();
}

} // namespace
} // namespace Skerrow
