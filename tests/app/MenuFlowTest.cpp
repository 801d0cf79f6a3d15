#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>

#include "app/AppSettings.h"
#include "app/GameFlow.h"
#include "app/MenuScreen.h"
#include "app/PauseMenu.h"
#include "app/WindowedGame.h"
#include "boats/HullTemplates.h"
#include "boats/HumanController.h"
#include "platform/core/Prefs.h"
#include "platform/input/InputSystem.h"
#include "platform/input/SdlVirtualGamepad.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Ui.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "race/RaceManager.h"
#include "ui/RaceHints.h"
#include "ui/RaceUI.h"
#include "water/Water.h"

using namespace Skerrow;
using namespace Skerrow::App;
namespace fs = std::filesystem;

namespace {

/// A player's session as a list of steps, one or more frames each: a step returns true when it is
/// done. Input goes through SDL's queue as a player's would.
class Player {
public:
    using Step = std::function<bool(Runtime&)>;
    std::deque<Step> steps;
    int frame = 0, stepFrames = 0;
    std::string failure;

    void Then(Step s) { steps.push_back(std::move(s)); }
    /// A press on the widget's middle (or at `along` of its width), released the next frame.
    void Click(std::function<Selectable*()> find, float along = 0.5f) {
        auto at = std::make_shared<Vec2>();
        Then([find, along, at](Runtime&) {
            Selectable* s = find();
            if (!s || s->rect().screenRect().width <= 0) return false;
            const Rect& r = s->rect().screenRect();
            *at = {r.x + r.width * along, r.y + r.height * 0.5f};
            InputSystem::PushMouseMotion(*at);
            InputSystem::PushMouseButton(1, true, *at);
            return true;
        });
        Then([at](Runtime&) { return InputSystem::PushMouseButton(1, false, *at); });
    }
    void Key(Skerrow::Key k) {
        Then([k](Runtime&) { return InputSystem::PushKey(k, true); });
        Then([k](Runtime&) { return InputSystem::PushKey(k, false); });
    }
    void Wait(int frames) {
        auto left = std::make_shared<int>(frames);
        Then([left](Runtime&) { return --*left <= 0; });
    }
    void Frame(Runtime& rt) {
        ++frame;
        if (steps.empty()) return;
        if (steps.front()(rt)) {
            steps.pop_front();
            stepFrames = 0;
        } else if (++stepFrames > 3000 && failure.empty()) {
            failure = "a step waited 3000 frames; " + std::to_string(steps.size()) + " steps were left";
            rt.RequestQuit();
        }
    }
};

GameFlow* Flow(Runtime& rt) {
    return rt.FindObjectOfType<GameFlow>();
}

template <class T>
T* MenuWidget(Runtime& rt, const std::string& path) {
    GameFlow* f = Flow(rt);
    GameObject* at = f && f->menuScreen() ? f->menuScreen()->root() : nullptr;
    // Each name is looked for anywhere below the one before ("hull/next": the hull row's button).
    std::string rest = path;
    while (at && !rest.empty()) {
        const auto slash = rest.find('/');
        at = FindUi(*at, rest.substr(0, slash));
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    return at ? at->GetComponent<T>() : nullptr;
}

} // namespace

// The loop a player goes through, on the offscreen window and through SDL's event queue: choose a
// hull with the mouse, a colour on its slider, the trim with the keyboard, one lap, type a name;
// start; hide the HUD with H; pause the race (Esc, then the window losing focus, then minimised)
// and resume it from the pause menu; let the race finish and see the results come up; continue;
// find the menu again with the same choices; quit with Esc.
// The player's boat is steered by the computer controller here (the roster entry is marked
// computer-steered before the boats spawn): a test cannot drive the course by keys in reasonable
// time, and the computer boat goes through the same engine, gates and finish as the player's.
TEST(MenuFlow, MenuRaceResultsAndBackWithTheSameChoices) {
    const fs::path config = Testing::TempDir("menu-flow");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    Player p;
    struct Seen {
        std::string name;
        std::string prefab;
        BoatLivery livery;
        int laps = 0;
        bool finished = false, pauseMenuShown = false, clockStopped = false, boatStopped = false;
        bool hudPausedHidden = false, hudHidden = false, resultsShown = false;
        bool focusPaused = false, minimisedPaused = false, renderPaused = false, renderBack = false;
        int primary = -1;
    } seen;
    float clockAt = 0;
    Vec3 boatAt;
    auto menu = [](Runtime& rt) { return Flow(rt) ? Flow(rt)->menuScreen() : nullptr; };
    auto pauseMenu = [](Runtime& rt) { return Flow(rt) ? Flow(rt)->pauseMenu() : nullptr; };

    Runtime* runtime = nullptr;
    auto W = [&runtime](const char* path) {
        return [&runtime, path]() -> Selectable* { return MenuWidget<Selectable>(*runtime, path); };
    };
    p.Then([&](Runtime& rt) {
        runtime = &rt;
        return menu(rt) && menu(rt)->shown() && menu(rt)->startButton->rect().screenRect().width > 0;
    });
    p.Click(W("hull/next"));     // hull 1
    p.Click(W("laps/previous")); // 3 laps -> 1 lap
    p.Click(W("primary"), 0.8f); // a colour far along the palette
    p.Click(W("trim"), 0.0f);    // trim 0, and the slider has the focus
    p.Key(Key::RightArrow);      // trim 1
    p.Key(Key::RightArrow);      // trim 2
    p.Click(W("name"), 0.95f);   // caret at the end of "Player"
    for (int i = 0; i < 6; ++i)
        p.Key(Key::Backspace);
    p.Then([](Runtime&) { return InputSystem::PushText("\xc3\x98rjan"); });
    p.Key(Key::Enter);
    p.Then([&](Runtime& rt) {
        seen.primary = menu(rt)->primary_.CurrentOption();
        return true;
    });
    p.Click([&]() -> Selectable* { return menu(*runtime)->startButton; });
    p.Then([&](Runtime&) {
        auto& race = RaceManager::RaceData;
        if (!race || race->boats.empty()) return false;
        race->boats[0].human = false; // the test hook (see above)
        seen.name = race->boats[0].boatName;
        seen.prefab = race->boats[0].boatPrefab;
        seen.livery = race->boats[0].livery;
        seen.laps = race->laps;
        return true;
    });
    p.Then([](Runtime&) { return RaceManager::RaceStarted && RaceManager::RaceTime > 2; });
    // H hides the HUD for the rest of the race; the pause menu and the results still show.
    auto hudCanvas = [] {
        auto& race = RaceManager::RaceData;
        auto* display = race && !race->boats.empty() && race->boats[0].Boat
                            ? dynamic_cast<UI::RaceUI*>(race->boats[0].Boat->RaceUi)
                            : nullptr;
        return display ? display->gameObject().GetComponent<Canvas>() : nullptr;
    };
    p.Key(Key::H);
    p.Then([&](Runtime&) {
        seen.hudHidden = hudCanvas() && !hudCanvas()->visible;
        return true;
    });
    // Esc pauses: the clock and the boats stand still, the pause menu is up.
    p.Key(Key::Escape);
    p.Then([&](Runtime& rt) {
        clockAt = RaceManager::RaceTime;
        boatAt = RaceManager::RaceData->boats[0].BoatObject->transform().position();
        seen.pauseMenuShown = pauseMenu(rt)->shown();
        return true;
    });
    p.Wait(10);
    p.Then([&](Runtime& rt) {
        seen.clockStopped = RaceManager::RaceTime == clockAt;
        seen.boatStopped = RaceManager::RaceData->boats[0].BoatObject->transform().position() == boatAt;
        // The pause menu says it is paused; the HUD's own label would show through behind it.
        auto* hints = rt.FindObjectOfType<UI::RaceHints>();
        seen.hudPausedHidden = hints && hints->paused && !hints->paused->activeSelf();
        return true;
    });
    auto resume = [&] {
        p.Click([&]() -> Selectable* { return pauseMenu(*runtime)->resumeButton; });
        p.Then([&](Runtime& rt) { return !Flow(rt)->paused(); });
    };
    resume();
    p.Then([](Runtime&) { return InputSystem::PushWindowChange(WindowChange::FocusLost); });
    p.Then([&](Runtime& rt) {
        seen.focusPaused = Flow(rt)->paused() && pauseMenu(rt)->shown();
        return true;
    });
    resume();
    p.Then([](Runtime&) { return InputSystem::PushWindowChange(WindowChange::Minimized); });
    p.Then([&](Runtime& rt) {
        seen.minimisedPaused = Flow(rt)->paused();
        seen.renderPaused = rt.System<RenderSystem>().paused();
        return true;
    });
    p.Then([](Runtime&) { return InputSystem::PushWindowChange(WindowChange::Restored); });
    p.Then([&](Runtime& rt) {
        seen.renderBack = !rt.System<RenderSystem>().paused();
        return true;
    });
    resume();
    // The race runs until the player's boat finishes; the results, their continue, then the
    // menu. Nothing needs drawing meanwhile: the test keeps quick on a small machine.
    p.Then([](Runtime& rt) {
        rt.System<RenderSystem>().SetPaused(true);
        return true;
    });
    auto playerBoat = [] {
        auto& race = RaceManager::RaceData;
        return race && !race->boats.empty() ? race->boats[0].Boat : nullptr;
    };
    p.Then([&](Runtime& rt) {
        seen.finished = playerBoat() && playerBoat()->MatchComplete;
        if (seen.finished) rt.System<RenderSystem>().SetPaused(false);
        return seen.finished;
    });
    p.Wait(3);
    p.Then([&](Runtime&) {
        auto* display = dynamic_cast<UI::RaceUI*>(playerBoat()->RaceUi);
        seen.resultsShown = hudCanvas() && hudCanvas()->visible && display->resultsShown();
        return true;
    });
    p.Click([&]() -> Selectable* {
        auto* display = playerBoat() ? dynamic_cast<UI::RaceUI*>(playerBoat()->RaceUi) : nullptr;
        Button* b = display ? display->continueButton : nullptr;
        return b && b->interactable && b->gameObject().activeInHierarchy() ? b : nullptr;
    });
    p.Then([&](Runtime& rt) { return !RaceManager::RaceData && menu(rt)->shown(); });
    p.Wait(2);
    struct Back {
        int hull = -1, laps = -1, primary = -1, trim = -1;
        std::string name;
    } back;
    p.Then([&](Runtime& rt) {
        MenuScreen& m = *menu(rt);
        back = {m.hull_.CurrentOption(), m.laps_.CurrentOption(), m.primary_.CurrentOption(),
                m.trim_.CurrentOption(), m.nameField->text()};
        return true;
    });
    p.Key(Key::Escape);

    WindowedGameConfig c;
    c.width = 320;
    c.height = 180;
    c.seed = 5;
    c.frameTime = 0.05f;
    c.maxFrames = 20000; // a safety net
    c.onFrame = [&p](Runtime& rt) { p.Frame(rt); };
    const int status = RunWindowedGame(c);
    unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(status, 0);
    std::printf("%d frames\n", p.frame);
    ASSERT_EQ(p.failure, "");
    EXPECT_TRUE(p.steps.empty()) << p.steps.size() << " steps never ran (the game quit early)";
    ASSERT_GE(seen.primary, 16);
    EXPECT_EQ(seen.name, "\xc3\x98rjan");
    EXPECT_EQ(seen.prefab, Hulls::Addresses().at(1));
    EXPECT_EQ(seen.livery.primaryColor, ConstantData::GetPaletteColor(seen.primary));
    EXPECT_EQ(seen.livery.trimColor, ConstantData::GetPaletteColor(2));
    EXPECT_EQ(seen.laps, 1);
    EXPECT_TRUE(seen.hudHidden) << "H did not hide the HUD";
    EXPECT_TRUE(seen.pauseMenuShown);
    EXPECT_TRUE(seen.clockStopped) << "the race clock ran on while paused";
    EXPECT_TRUE(seen.boatStopped) << "the boats moved while paused";
    EXPECT_TRUE(seen.hudPausedHidden) << "the HUD's paused label shows behind the pause menu";
    EXPECT_TRUE(seen.focusPaused) << "losing focus did not pause with the pause menu";
    EXPECT_TRUE(seen.minimisedPaused);
    EXPECT_TRUE(seen.renderPaused) << "a minimised window was still drawn";
    EXPECT_TRUE(seen.renderBack);
    EXPECT_TRUE(seen.finished) << "the player's boat did not finish";
    EXPECT_TRUE(seen.resultsShown) << "the results stayed hidden with the HUD";
    EXPECT_EQ(back.hull, 1);
    EXPECT_EQ(back.laps, 0);
    EXPECT_EQ(back.primary, seen.primary);
    EXPECT_EQ(back.trim, 2);
    EXPECT_EQ(back.name, "\xc3\x98rjan");
    // And they are in the file for the next start.
    Prefs stored(config / "skerrow" / "prefs.json");
    EXPECT_EQ(stored.GetString(UI::kPlayerNamePref), "\xc3\x98rjan");
    EXPECT_EQ(stored.GetInt(UI::kBoatTypePref, -1), 1);
    EXPECT_EQ(stored.GetInt(UI::kRaceLapsPref, -1), 1);
}

// The same menu with a game controller only: the d-pad walks up from Start to the hull row and
// changes it, back down to Start, the south button starts the race; in the race the start button
// brings up the pause menu with Resume focused, and the south button resumes.
TEST(MenuFlow, ControllerWalksTheMenuAndPausesTheRace) {
    const fs::path config = Testing::TempDir("menu-pad");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::unique_ptr<SdlVirtualGamepad> pad;
    Player p;
    auto menu = [](Runtime& rt) { return Flow(rt) ? Flow(rt)->menuScreen() : nullptr; };
    auto press = [&p, &pad](SdlVirtualGamepad::Button b) {
        p.Then([&pad, b](Runtime&) {
            pad->SetButton(b, true);
            return true;
        });
        p.Wait(2);
        p.Then([&pad, b](Runtime&) {
            pad->SetButton(b, false);
            return true;
        });
        p.Wait(2);
    };
    int hullBefore = -1, hullAfter = -1;
    bool paused = false, resumed = false;
    p.Then([&](Runtime& rt) {
        if (!menu(rt) || !menu(rt)->shown()) return false;
        pad = std::make_unique<SdlVirtualGamepad>();
        hullBefore = menu(rt)->hull_.CurrentOption();
        return true;
    });
    p.Wait(3);
    for (int i = 0; i < 4; ++i) // Start -> name -> trim -> colour -> hull
        press(SdlVirtualGamepad::Button::DpadUp);
    press(SdlVirtualGamepad::Button::DpadRight);
    p.Then([&](Runtime& rt) {
        hullAfter = menu(rt)->hull_.CurrentOption();
        return true;
    });
    for (int i = 0; i < 4; ++i)
        press(SdlVirtualGamepad::Button::DpadDown);
    press(SdlVirtualGamepad::Button::South);
    // The intro and countdown need no drawing (quick on a small machine).
    p.Then([](Runtime& rt) {
        rt.System<RenderSystem>().SetPaused(!RaceManager::RaceStarted);
        return RaceManager::RaceStarted;
    });
    press(SdlVirtualGamepad::Button::Start);
    p.Then([&](Runtime& rt) {
        paused = Flow(rt)->paused() && Flow(rt)->pauseMenu()->shown();
        return true;
    });
    press(SdlVirtualGamepad::Button::South);
    p.Then([&](Runtime& rt) {
        resumed = !Flow(rt)->paused();
        rt.RequestQuit();
        return true;
    });

    WindowedGameConfig c;
    c.width = 320;
    c.height = 180;
    c.seed = 5;
    c.frameTime = 0.05f;
    c.maxFrames = 5000;
    c.onFrame = [&p](Runtime& rt) { p.Frame(rt); };
    const int status = RunWindowedGame(c);
    pad.reset();
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(p.failure, "");
    EXPECT_TRUE(p.steps.empty());
    EXPECT_EQ(hullAfter, (hullBefore + 1) % 3) << "the d-pad did not reach and change the hull row";
    EXPECT_TRUE(paused) << "the controller's start button did not bring up the pause menu";
    EXPECT_TRUE(resumed) << "the south button on Resume did not resume";
}

namespace {

// What a frame of the windowed game shows, from its pixels: the loading screen (its dark backdrop
// across the top), or a view with the share of sea-coloured pixels in its lower third.
struct Shown {
    bool loading = false;
    float sea = 0;
};

Shown Classify(const std::vector<uint8_t>& rgba, int w, int h) {
    Shown s;
    auto at = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }; // bottom row first
    int dark = 0;
    for (int x = 0; x < w; ++x) {
        const uint8_t* p = at(x, h - 2);
        dark += std::abs(p[0] - 0x0b) < 10 && std::abs(p[1] - 0x2a) < 10 && std::abs(p[2] - 0x44) < 10;
    }
    s.loading = dark > w * 9 / 10;
    int sea = 0, n = 0;
    for (int y = 0; y < h / 3; ++y)
        for (int x = 0; x < w; ++x, ++n) {
            const uint8_t* p = at(x, y);
            // Blue-green and not pale: sea, not fog, sky or grass.
            sea += p[2] > p[0] + 30 && p[1] > p[0] + 20 && p[0] < 130;
        }
    s.sea = static_cast<float>(sea) / static_cast<float>(n);
    return s;
}

} // namespace

// Every frame a player sees from Start to the race and from Quit to menu (chosen with the
// keyboard) back to the menu is either the loading screen or a view of the sea: no empty sky
// while the level comes up, no view from inside the island as the race is left, and the level
// shows only once its sea has been drawn. Start is pressed within half a second of the launch,
// so the start-up load's release of its (absent) loading screen comes while the race's is up.
TEST(MenuFlow, EveryFrameBetweenMenuAndRaceIsTheLoadingScreenOrAFinishedView) {
    const fs::path config = Testing::TempDir("menu-frames");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    Player p;
    auto menu = [](Runtime& rt) { return Flow(rt) ? Flow(rt)->menuScreen() : nullptr; };
    Runtime* runtime = nullptr;
    bool watching = false;
    std::string phase = "menu";
    struct Bad {
        std::string phase;
        int frame;
        float sea;
    };
    std::vector<Bad> bad;
    int loadingFrames = 0, raceFrames = 0, unfinishedUncovered = 0;
    p.Then([&](Runtime& rt) {
        runtime = &rt;
        return menu(rt) && menu(rt)->shown() && menu(rt)->startButton->rect().screenRect().width > 0;
    });
    p.Then([&](Runtime&) {
        watching = true;
        phase = "start";
        return true;
    });
    p.Click([&]() -> Selectable* { return menu(*runtime)->startButton; });
    p.Then([&](Runtime& rt) {
        const auto& race = RaceManager::RaceData;
        return race && rt.activeScene().name() == race->level && AppSettings::Instance &&
               !AppSettings::Instance->loadingScreenAlive() && !race->boats.empty() &&
               race->boats[0].BoatObject;
    });
    p.Wait(5);
    p.Key(Key::C); // from the fly-through to the race camera, behind the player's boat
    p.Wait(10);
    p.Then([&](Runtime&) {
        phase = "quit";
        return true;
    });
    p.Key(Key::Escape);
    p.Wait(2);
    for (int i = 0; i < 3; ++i) // Resume -> Restart race -> Settings -> Quit to menu
        p.Key(Key::DownArrow);
    p.Key(Key::Enter);
    p.Then([&](Runtime& rt) { return !RaceManager::RaceData && menu(rt)->shown(); });
    p.Wait(3);
    p.Then([&](Runtime&) {
        watching = false;
        return true;
    });
    p.Key(Key::Escape);

    WindowedGameConfig c;
    c.width = 160;
    c.height = 90;
    c.sizeFromCommandLine = true;
    c.seed = 5;
    c.frameTime = 0.05f;
    c.maxFrames = 3000; // a safety net
    c.onFrame = [&](Runtime& rt) {
        p.Frame(rt);
        if (!watching) return;
        GraphicsDevice* device = GraphicsDevice::Current();
        const Shown s = Classify(device->ReadPixels(), device->width(), device->height());
        if (s.loading) {
            ++loadingFrames;
        } else {
            if (s.sea < 0.25f) bad.push_back({phase, p.frame, s.sea});
            const auto& race = RaceManager::RaceData;
            if (race && rt.activeScene().name() == race->level) {
                ++raceFrames;
                WaterSystem::Water* sea = WaterSystem::Water::Instance();
                unfinishedUncovered += !sea || !sea->firstFrameDrawn();
            }
        }
    };
    const int status = RunWindowedGame(c);
    unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(status, 0);
    ASSERT_EQ(p.failure, "");
    EXPECT_TRUE(p.steps.empty());
    EXPECT_GE(loadingFrames, 10) << "the loading screen was not seen both ways";
    EXPECT_GT(raceFrames, 10);
    EXPECT_EQ(unfinishedUncovered, 0) << "the level showed before its sea was drawn";
    for (const Bad& b : bad)
        ADD_FAILURE() << b.phase << ": frame " << b.frame << " shows no sea (" << b.sea * 100
                      << " % of its lower third)";
}

namespace {

/// A finger at a widget's middle (or at `along` of its width), in the window's 0..1 units.
Vec2 FingerAt(Runtime& rt, const RectTransform& rect, float along) {
    const Rect& r = rect.screenRect();
    const Vec2 screen = rt.System<UiSystem>().screenSize();
    return {(r.x + r.width * along) / screen.x, (r.y + r.height * 0.5f) / screen.y};
}

} // namespace

// Touch only, through SDL's finger events: a tap steps the hull once, a finger drags the colour
// slider, a tap on the name field and a long name typed (cut at 16 characters, scrolled so the
// caret shows), a tap on Start. The race then has the touch HUD: its stick steers the player's
// boat and a held finger is full throttle; a double tap on the sea hides the HUD and another brings
// it back, while two quick taps on the stick leave it alone.
// Esc brings up the pause menu, and a tap on Quit to menu leaves the race.
TEST(MenuFlow, TouchDrivesTheMenuAndTheRace) {
    const fs::path config = Testing::TempDir("menu-touch");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    Player p;
    Runtime* runtime = nullptr;
    auto menu = [](Runtime& rt) { return Flow(rt) ? Flow(rt)->menuScreen() : nullptr; };
    using Find = std::function<RectTransform*()>;
    auto W = [&runtime](const char* path) -> Find {
        return [&runtime, path]() -> RectTransform* {
            auto* s = MenuWidget<Selectable>(*runtime, path);
            return s ? &s->rect() : nullptr;
        };
    };
    constexpr long long kFinger = 3;
    auto finger = [&p](FingerAction a, Find find, float along = 0.5f) {
        p.Then([a, find, along](Runtime& rt) {
            RectTransform* r = find();
            if (!r || r->screenRect().width <= 0) return false;
            return InputSystem::PushFinger(a, kFinger, FingerAt(rt, *r, along));
        });
    };
    auto tap = [&](Find find, float along = 0.5f) {
        finger(FingerAction::Down, find, along);
        finger(FingerAction::Up, find, along);
    };
    struct Seen {
        int hullBefore = -1, hull = -1, primary = -1, nameChars = 0;
        float nameScroll = 0;
        bool touchHud = false, steered = false, throttled = false, stickTapsKeptHud = false;
        bool hidden = false, shownAgain = false;
        bool pauseMenu = false, backInMenu = false;
    } seen;
    p.Then([&](Runtime& rt) {
        runtime = &rt;
        if (!menu(rt) || !menu(rt)->shown() || menu(rt)->startButton->rect().screenRect().width <= 0)
            return false;
        seen.hullBefore = menu(rt)->hull_.CurrentOption();
        return true;
    });
    tap(W("hull/next"));
    p.Wait(2);
    finger(FingerAction::Down, W("primary"), 0.1f);
    finger(FingerAction::Move, W("primary"), 0.5f);
    finger(FingerAction::Move, W("primary"), 0.85f);
    finger(FingerAction::Up, W("primary"), 0.85f);
    tap(W("name")); // the caret after "Player", which the on-screen keyboard's backspace clears
    for (int i = 0; i < 6; ++i)
        p.Key(Key::Backspace);
    std::string longName; // twenty wide letters, in two text events
    for (int i = 0; i < 20; ++i)
        longName += "\xc3\x86";
    p.Then([&](Runtime&) { return InputSystem::PushText(longName); });
    p.Wait(3);
    p.Then([&](Runtime& rt) {
        MenuScreen& m = *menu(rt);
        seen.hull = m.hull_.CurrentOption();
        seen.primary = m.primary_.CurrentOption();
        for (char ch : m.nameField->text())
            seen.nameChars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
        seen.nameScroll = m.nameField->scroll();
        return true;
    });
    tap([&]() -> RectTransform* { return &menu(*runtime)->startButton->rect(); });
    auto player = [] {
        auto& race = RaceManager::RaceData;
        return race && !race->boats.empty() && race->boats[0].BoatObject
                   ? race->boats[0].BoatObject->GetComponent<HumanController>()
                   : nullptr;
    };
    auto display = [] {
        auto& race = RaceManager::RaceData;
        return race && !race->boats.empty() && race->boats[0].Boat
                   ? dynamic_cast<UI::RaceUI*>(race->boats[0].Boat->RaceUi)
                   : nullptr;
    };
    // The fly-through and the countdown need no drawing.
    p.Then([&](Runtime& rt) {
        rt.System<RenderSystem>().SetPaused(!RaceManager::RaceStarted);
        return RaceManager::RaceStarted && player() && display();
    });
    p.Wait(2);
    auto stick = [&]() -> RectTransform* {
        UI::RaceUI* d = display();
        GameObject* s = d ? FindUi(d->gameObject(), "stick") : nullptr;
        return s ? s->GetComponent<RectTransform>() : nullptr;
    };
    p.Then([&](Runtime&) {
        seen.touchHud = display()->gameObject().name().find("Touch") != std::string::npos;
        return true;
    });
    // A finger on the stick, dragged right and held.
    finger(FingerAction::Down, stick);
    finger(FingerAction::Move, stick, 0.9f);
    p.Wait(5);
    p.Then([&](Runtime&) {
        seen.steered = player()->steering() > 0.3f;
        seen.throttled = player()->throttle() > 0.9f;
        return true;
    });
    finger(FingerAction::Up, stick, 0.9f);
    p.Wait(40); // the taps above are no longer part of a run of taps
    auto doubleTap = [&] {
        for (int i = 0; i < 2; ++i) {
            p.Then([](Runtime&) {
                return InputSystem::PushFinger(FingerAction::Down, kFinger, {0.6f, 0.4f});
            });
            p.Then([](Runtime&) { return InputSystem::PushFinger(FingerAction::Up, kFinger, {0.6f, 0.4f}); });
        }
        p.Wait(40);
    };
    auto hudVisible = [&] {
        auto* canvas = display()->gameObject().GetComponent<Canvas>();
        return canvas && canvas->visible;
    };
    // Two quick taps on the stick are steering, not the HUD's toggle.
    tap(stick);
    tap(stick);
    p.Wait(40);
    p.Then([&](Runtime&) {
        seen.stickTapsKeptHud = hudVisible();
        return true;
    });
    doubleTap();
    p.Then([&](Runtime&) {
        seen.hidden = !hudVisible();
        return true;
    });
    doubleTap();
    p.Then([&](Runtime&) {
        seen.shownAgain = hudVisible();
        return true;
    });
    p.Key(Key::Escape);
    p.Then([&](Runtime& rt) {
        seen.pauseMenu = Flow(rt)->pauseMenu()->shown();
        return true;
    });
    tap([&]() -> RectTransform* { return &Flow(*runtime)->pauseMenu()->menuButton->rect(); });
    p.Then([&](Runtime& rt) {
        seen.backInMenu = !RaceManager::RaceData && menu(rt)->shown();
        if (seen.backInMenu) rt.RequestQuit();
        return seen.backInMenu;
    });

    WindowedGameConfig c;
    c.width = 320;
    c.height = 180;
    c.seed = 5;
    c.frameTime = 0.05f;
    c.maxFrames = 5000;
    c.onFrame = [&p](Runtime& rt) { p.Frame(rt); };
    const int status = RunWindowedGame(c);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(p.failure, "");
    EXPECT_TRUE(p.steps.empty()) << p.steps.size() << " steps never ran";
    EXPECT_EQ(seen.hull, (seen.hullBefore + 1) % 3) << "a tap should step the hull once";
    EXPECT_GE(seen.primary, 20) << "the finger did not drag the colour slider";
    EXPECT_EQ(seen.nameChars, 16) << "names stop at 16 characters";
    EXPECT_GT(seen.nameScroll, 0) << "the long name does not scroll to the caret";
    EXPECT_TRUE(seen.touchHud) << "a touch player should get the touch HUD";
    EXPECT_TRUE(seen.steered) << "the on-screen stick does not steer the boat";
    EXPECT_TRUE(seen.throttled) << "a held finger should be full throttle";
    EXPECT_TRUE(seen.stickTapsKeptHud) << "two quick taps on the stick hid the HUD";
    EXPECT_TRUE(seen.hidden) << "a double tap should hide the HUD";
    EXPECT_TRUE(seen.shownAgain);
    EXPECT_TRUE(seen.pauseMenu);
    EXPECT_TRUE(seen.backInMenu) << "a tap on Quit to menu did not leave the race";
}
