// The local advertising service: the house card drawn over a real frame (offscreen, software GL),
// when a press may skip it, what it keeps from the UI under it, and card files that cannot be used.
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <fstream>
#include <functional>

#include "platform/ads/AdService.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"
#include "platform/input/SdlVirtualGamepad.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/ui/Ui.h"

namespace Skerrow {
namespace {

constexpr int kW = 320, kH = 180;

class HouseCard : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceConfig c;
        c.offscreen = true;
        c.width = kW;
        c.height = kH;
        device = GraphicsDevice::Create(c);
        rt = std::make_unique<Runtime>();
        rt->System<InputSystem>();
        rt->System<RenderSystem>();
        ui = &rt->System<UiSystem>();
        ads = &rt->System<AdService>();
        auto& cam = rt->CreateObject("Main Camera").AddComponent<Camera>();
        cam.backgroundColor = {0.9f, 0.1f, 0.6f, 1}; // magenta: anything of it left shows through the card
        cam.clearFlags = CameraClearFlags::SolidColor;
        Log::Clear();
    }
    void TearDown() override {
        rt->Quit();
        rt.reset();
        device.reset();
    }
    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i)
            rt->Frame(dt);
    }
    // Keys, mouse and fingers go through SDL's queue and count at the next frame.
    void Tap(Key k) {
        InputSystem::PushKey(k, true);
        InputSystem::PushKey(k, false);
    }

    std::unique_ptr<GraphicsDevice> device;
    std::unique_ptr<Runtime> rt;
    UiSystem* ui = nullptr;
    AdService* ads = nullptr;
};

// Over a menu whose button shows the keyboard focus: the ring must not show through either.
TEST_F(HouseCard, CoversTheScreenWithItsArtTitleAndLine) {
    GameObject& menu = rt->CreateObject("menu");
    menu.AddComponent<RectTransform>();
    menu.AddComponent<Canvas>();
    GameObject& b = rt->CreateObject("start");
    b.transform().SetParent(&menu.transform(), false);
    b.AddComponent<RectTransform>().sizeDelta = {600, 200};
    b.AddComponent<UiImage>().color = {0.9f, 0.1f, 0.6f, 1};
    Button& button = b.AddComponent<Button>();
    Frames(1);
    ui->SetFocus(&button);
    Tap(Key::Tab); // keys move the focus: the ring is drawn
    Frames(1);
    ASSERT_TRUE(ui->focusVisible());
    ASSERT_TRUE(ads->Initialize("3170402"));
    ASSERT_TRUE(ads->Show("video"));
    rt->Frame(1 / 60.0f);
    const std::vector<uint8_t> px = device->ReadPixels(); // bottom row first
    Texture2D shot(kW, kH);
    int magenta = 0, ring = 0, sky = 0, sea = 0, white = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
            shot.SetPixel(x, y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1});
            magenta += p[0] > 180 && p[1] < 60 && p[2] > 100;
            ring += p[0] > 200 && p[1] > 160 && p[1] < 235 && p[2] < 110;
            const int yTop = kH - 1 - y;
            // Deep blue sky over the art's top, teal sea under its middle, white text at the bottom.
            if (yTop > 20 && yTop < 45 && x > 60 && x < 260) sky += p[2] > p[0] + 40 && p[2] > 90;
            if (yTop > 105 && yTop < 140 && x > 60 && x < 140) sea += p[1] > p[0] + 40 && p[2] > p[0] + 40;
            if (yTop > 160) white += p[0] > 120 && p[1] > 120 && p[2] > 120;
        }
    const char* out = std::getenv("SKERROW_TEST_PNG_DIR");
    if (out) shot.WritePNG(std::string(out) + "/house_card_320x180.png");
    EXPECT_EQ(magenta, 0) << "the card leaves part of the frame under it showing";
    EXPECT_EQ(ring, 0) << "the focus ring of the menu under the card is drawn over it";
    EXPECT_GT(sky, 200 * 25 / 2) << "the sky of the artwork is missing";
    EXPECT_GT(sea, 80 * 35 / 2) << "the sea of the artwork is missing";
    EXPECT_GT(white, 40) << "the line under the art is not drawn";
    EXPECT_EQ(ads->textLabel()->text(), "The Island is waiting: nine laps, three rivals, one first place.");
    EXPECT_EQ(ads->hintLabel()->text(), "Skip in 3");
}

// Each kind of press, at 1 s and at 2.9 s, leaves the card up; once 3 s have passed it closes it.
TEST_F(HouseCard, AnyPressSkipsItOnlyAfterThreeSeconds) {
    ASSERT_TRUE(ads->Initialize("3170402"));
    std::unique_ptr<SdlVirtualGamepad> pad = std::make_unique<SdlVirtualGamepad>();
    Frames(2);
    struct Press {
        const char* name;
        std::function<void()> down, up;
    };
    const Vec2 at{160, 90};
    const std::vector<Press> presses = {
        {"key", [] { InputSystem::PushKey(Key::Space, true); },
         [] { InputSystem::PushKey(Key::Space, false); }},
        {"click", [&] { InputSystem::PushMouseButton(1, true, at); },
         [&] { InputSystem::PushMouseButton(1, false, at); }},
        {"touch",
         [] {
             InputSystem::PushFinger(FingerAction::Down, 7, {0.5f, 0.5f});
         },
         [] {
             InputSystem::PushFinger(FingerAction::Up, 7, {0.5f, 0.5f});
         }},
        {"controller", [&] { pad->SetButton(SdlVirtualGamepad::Button::South, true); },
         [&] { pad->SetButton(SdlVirtualGamepad::Button::South, false); }},
        // Down and up within one frame, as a quick tap or click on a slow frame arrives.
        {"key within a frame", [this] { Tap(Key::Enter); }, [] {}},
        {"click within a frame",
         [&] {
             InputSystem::PushMouseButton(1, true, at);
             InputSystem::PushMouseButton(1, false, at);
         },
         [] {}},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(ads->Show("video"));
        auto press = [&] {
            p.down();
            Frames(1, 0.05f);
            p.up();
            Frames(1, 0.05f);
        };
        Frames(1, 0.9f); // 0.9 s
        press();         // 1.0 s
        EXPECT_TRUE(ads->showing());
        Frames(1, 1.8f); // 2.8 s
        press();         // 2.9 s
        EXPECT_TRUE(ads->showing());
        EXPECT_FALSE(ads->skippable());
        Frames(1, 0.15f);
        EXPECT_TRUE(ads->skippable());
        EXPECT_EQ(ads->hintLabel()->text(), "Press any key to continue");
        press();
        EXPECT_FALSE(ads->showing());
    }
}

TEST_F(HouseCard, APressHeldFromBeforeCountsOnlyOnceLetGoAndItClosesByItself) {
    ASSERT_TRUE(ads->Initialize("3170402"));
    InputSystem::PushKey(Key::Enter, true); // the press that left the race, still held
    Frames(1);
    ASSERT_TRUE(ads->Show("video"));
    Frames(16); // 4 s, held all along
    EXPECT_TRUE(ads->showing());
    InputSystem::PushKey(Key::Enter, false);
    Frames(1);
    EXPECT_TRUE(ads->showing());
    Tap(Key::Enter);
    Frames(1);
    EXPECT_FALSE(ads->showing());

    ASSERT_TRUE(ads->Show("video"));
    rt->SetTimeScale(0); // a paused game still counts the card's seconds
    Frames(59);
    EXPECT_TRUE(ads->showing());
    Frames(2); // past 15 s
    EXPECT_FALSE(ads->showing());
}

// A menu button under the card, focused: neither a press while the card is up nor the press that
// skips it reaches the button; the next one does.
TEST_F(HouseCard, TheUiUnderItTakesNoInputUntilItHasClosed) {
    GameObject& canvas = rt->CreateObject("menu");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    GameObject& b = rt->CreateObject("start");
    b.transform().SetParent(&canvas.transform(), false);
    auto& r = b.AddComponent<RectTransform>();
    r.sizeDelta = {1280, 720};
    b.AddComponent<UiImage>();
    Button& button = b.AddComponent<Button>();
    int clicks = 0;
    button.onClick.Add([&] { ++clicks; });
    Frames(1);
    ui->SetFocus(&button);
    ASSERT_TRUE(ads->Initialize("3170402"));
    ASSERT_TRUE(ads->Show("video"));
    Tap(Key::Enter);
    Frames(1);
    const Vec2 mid{160, 90};
    InputSystem::PushMouseButton(1, true, mid);
    InputSystem::PushMouseButton(1, false, mid);
    Frames(14); // 3.75 s
    Tap(Key::Enter);
    Frames(1);
    EXPECT_FALSE(ads->showing());
    EXPECT_EQ(clicks, 0);
    ui->SetFocus(&button);
    Tap(Key::Enter);
    Frames(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(HouseCard, CardFilesThatCannotBeUsedAreNamedAndShowNothing) {
    const auto dir = Testing::TempDir("ads");
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    write("bad.png", "not a png");
    struct Case {
        const char* file;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"broken.json", "{\"text\": \"Race", "broken.json"},
        {"list.json", "[1, 2]", "must be an object"},
        {"notext.json", "{\"title\": \"SKERROW\"}", "'text' is missing"},
        {"empty.json", "{\"text\": \"\"}", "'text' is empty"},
        {"number.json", "{\"text\": 5}", "'text' must be a string"},
        {"noimage.json", "{\"text\": \"Race\", \"image\": \"gone.png\"}", "gone.png"},
        {"badimage.json", "{\"text\": \"Race\", \"image\": \"bad.png\"}", "bad.png"},
        {"outside.json", "{\"text\": \"Race\", \"image\": \"../textures/colorSwatch.png\"}",
         "next to the card"},
        {"colour.json", "{\"text\": \"Race\", \"background\": [0, 2, 0]}", "background"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        EXPECT_FALSE(AdService::LoadCard(write(c.file, c.text), &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_FALSE(AdService::LoadCard((dir / "missing.json").string(), nullptr));
    std::string error;
    EXPECT_TRUE(AdService::LoadCard(write("plain.json", "{\"text\": \"Race again\"}"), &error)) << error;

    // In the game: a placement whose card is missing warns once, however often it is asked for.
    EXPECT_FALSE(ads->Show("video")) << "shown before the service was given an identifier";
    for (const char* id : {"317040", "31704021", "317040x", ""})
        EXPECT_FALSE(ads->Initialize(id)) << id;
    ASSERT_TRUE(ads->Initialize("0000001"));
    EXPECT_FALSE(ads->Show("banner"));
    EXPECT_FALSE(ads->Show("banner"));
    Frames(2);
    EXPECT_FALSE(ads->showing());
    int warnings = 0;
    for (const Log::Entry& e : Log::Entries())
        warnings += e.level == Log::Level::Warning && e.text.find("'banner'") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

} // namespace
} // namespace Skerrow
