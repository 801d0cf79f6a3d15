// The race HUD built from its real templates, without a screen: what it creates per boat, its
// texts, the map and the name tags' placement, the result rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneServices.h"
#include "platform/ui/Ui.h"
#include "race/Boat.h"
#include "race/RaceManager.h"
#include "race/WaypointGroup.h"
#include "ui/PlayerMapMarker.h"
#include "ui/PlayerMarker.h"
#include "ui/RaceHints.h"
#include "ui/RaceStatsPlayer.h"
#include "ui/RaceUI.h"
#include "ui/RaceUiContent.h"

namespace Skerrow::UI {
namespace {

class RaceHud : public ::testing::Test {
protected:
    void SetUp() override {
        rt.System<UiSystem>().SetScreenSize({1280, 720});
        RegisterRaceUi(rt.System<Assets>());
        auto& camGo = rt.CreateObject("Main Camera");
        cam = &camGo.AddComponent<Camera>();
        SceneServices::SetMainCamera(cam);
        RaceManager::RaceData = std::make_shared<RaceManager::Race>();
        const char* names[] = {"Player", "Ansa", "Brim", "Corra"};
        for (int i = 0; i < 4; ++i) {
            GameObject& go = rt.CreateObject(names[i]);
            go.transform().SetPosition({static_cast<float>(i) * 5, 0, 20});
            Boat& b = go.AddComponent<Boat>();
            b.type = "racer";
            b.Place = i + 1;
            BoatData d;
            d.boatName = names[i];
            d.human = i == 0;
            d.livery = {{0.2f * static_cast<float>(i), 0.5f, 1, 0.3f}, {1, 1, 1, 0}};
            d.SetController(&go, &b);
            RaceManager::RaceData->boats.push_back(d);
            boats.push_back(&b);
        }
        hud = rt.System<Assets>().Instantiate(kRaceUiTemplate);
        ASSERT_NE(hud, nullptr);
        ui = hud->GetComponent<RaceUI>();
        ASSERT_NE(ui, nullptr);
    }
    void TearDown() override {
        RaceUI::speedFormatSource = nullptr;
        RaceHints::pauseScreenShown = nullptr;
        SceneServices::SetMainCamera(nullptr);
        RaceManager::RaceData.reset();
        RaceManager::RaceTime = 0;
        RaceManager::RaceStarted = false;
        RaceManager::raceStarted.RemoveAll();
    }
    void Frames(int n, float dt = 1 / 60.0f) {
        for (int i = 0; i < n; ++i)
            rt.Frame(dt);
    }
    template <class T>
    std::vector<T*> All() {
        return hud->GetComponentsInChildren<T>(true);
    }

    Runtime rt;
    Camera* cam = nullptr;
    std::vector<Boat*> boats;
    GameObject* hud = nullptr;
    RaceUI* ui = nullptr;
};

TEST_F(RaceHud, MakesTagsForOpponentsAndDotsAndRowsForEveryBoat) {
    ui->Setup(0);
    Frames(6); // one instantiation per frame and routine
    std::vector<const Boat*> tagged;
    for (PlayerMarker* m : All<PlayerMarker>())
        for (Boat* b : boats)
            if (m->gameObject().name() == "PlayerMarker" + b->gameObject().name()) tagged.push_back(b);
    EXPECT_EQ(tagged, (std::vector<const Boat*>{boats[1], boats[2], boats[3]}));
    EXPECT_EQ(All<PlayerMapMarker>().size(), 4u);
    ASSERT_EQ(ui->raceStats().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(ui->raceStats()[i], nullptr);
        EXPECT_EQ(ui->raceStats()[i]->boat(), boats[i]);
    }
    // The map has one segment per checkpoint section once a track exists; none without one.
    EXPECT_TRUE(ui->mapParts.empty());
}

TEST_F(RaceHud, TextsFollowTheBoat) {
    ui->Setup(0);
    ui->UpdateLapCounter(2);
    ui->UpdatePlaceCounter(3);
    EXPECT_EQ(ui->lapCounter->text(), "2/3");
    EXPECT_EQ(ui->positionNumber->text(), "3/4");
    // Before the first crossing of the start line the lap time is zero.
    RaceManager::RaceTime = 12.25f;
    Frames(1);
    EXPECT_EQ(ui->timeTotal->text(), "time 00:12.250");
    EXPECT_EQ(ui->timeLap->text(), "lap 00:00.000");
    boats[0]->SplitTimes = {2.0f, 7.5f};
    boats[0]->LapCount = 2;
    Frames(1);
    EXPECT_EQ(ui->timeLap->text(), "lap 00:04.750");
}

TEST_F(RaceHud, SpeedRisesSmoothlyAndSettlesInTheChosenUnit) {
    struct Case {
        RaceUI::SpeedFormat unit;
        const char* text;
        const char* label;
    };
    for (const Case& c :
         {Case{RaceUI::SpeedFormat::_Kph, "036", "kph"}, Case{RaceUI::SpeedFormat::_Mph, "022", "mph"}}) {
        RaceUI::speedFormatSource = [&] { return c.unit; };
        GameObject* other = rt.System<Assets>().Instantiate(kRaceUiTemplate);
        RaceUI& hud2 = *other->GetComponent<RaceUI>();
        hud2.Setup(0);
        EXPECT_EQ(hud2.speedFormatText->text(), c.label);
        Frames(1);
        hud2.UpdateSpeed(10);
        const float first = hud2.smoothedSpeed();
        EXPECT_GT(first, 0);
        EXPECT_LT(first, 3); // a smooth rise from 000, not a jump
        for (int i = 0; i < 600; ++i) {
            Frames(1);
            hud2.UpdateSpeed(10);
        }
        EXPECT_EQ(hud2.speedText->text(), c.text);
    }
    EXPECT_EQ(SpeedText(0.4f), "000");
    EXPECT_EQ(SpeedText(112.4f), "112");
    EXPECT_EQ(SpeedText(1234), "1234");
}

TEST_F(RaceHud, CheckpointSegmentsLightUpToTheCount) {
    for (int i = 0; i < 3; ++i) {
        GameObject& part = rt.CreateObject("part");
        ui->mapParts.push_back(&part);
    }
    auto lit = [&] {
        int n = 0;
        for (GameObject* p : ui->mapParts)
            n += p->activeSelf() ? 1 : 0;
        return n;
    };
    const std::pair<int, int> cases[] = {{2, 2}, {0, 0}, {-1, 0}, {3, 3}, {7, 3}, {1, 1}};
    for (auto [count, expected] : cases) {
        ui->UpdateCheckPoint(count);
        EXPECT_EQ(lit(), expected) << count;
    }
}

TEST_F(RaceHud, NameTagsFollowTheBoatAndHideBehindTheCamera) {
    ui->Setup(0);
    ui->SetGameplayUi(true);
    Frames(6);
    PlayerMarker* tag = nullptr;
    for (PlayerMarker* m : All<PlayerMarker>())
        if (m->gameObject().name() == "PlayerMarkerAnsa") tag = m;
    ASSERT_NE(tag, nullptr);
    RectTransform* r = tag->gameObject().GetComponent<RectTransform>();
    EXPECT_EQ(tag->shownPlace(), 2); // the first place update always writes
    cam->transform().SetPosition({0, 2, 0});
    cam->transform().SetRotation(Quat::Identity()); // looking along +z, at the boats
    tag->UpdatePosition();
    EXPECT_GT(r->anchorMin.x, 0.5f);
    EXPECT_LT(r->anchorMin.x, 1.0f);
    EXPECT_GT(r->anchorMin.y, 0.5f); // 3 m above the boat, above the horizon
    EXPECT_EQ(r->anchorMin, r->anchorMax);
    cam->transform().SetRotation(Quat::Euler(0, 180, 0)); // facing away
    tag->UpdatePosition();
    EXPECT_EQ(r->anchorMin, Vec2(-1, -1));
    cam->transform().SetRotation(Quat::Identity());
    tag->UpdatePosition();
    EXPECT_GT(r->anchorMin.x, 0.5f); // back as soon as it is in front again
    // The place text changes only when the place does.
    boats[1]->Place = 4;
    Frames(1);
    EXPECT_EQ(FindUi<Label>(tag->gameObject(), "place")->text(), "4");
}

TEST_F(RaceHud, NameTagsAtOneScreenPointStackApartAndComeBackDown) {
    ui->Setup(0);
    ui->SetGameplayUi(true);
    Frames(6);
    std::vector<RectTransform*> tags;
    for (const char* name : {"Ansa", "Brim", "Corra"})
        for (PlayerMarker* m : All<PlayerMarker>())
            if (m->gameObject().name() == std::string("PlayerMarker") + name)
                tags.push_back(m->gameObject().GetComponent<RectTransform>());
    ASSERT_EQ(tags.size(), 3u);
    cam->transform().SetPosition({0, 2, 0});
    cam->transform().SetRotation(Quat::Identity());
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
    };
    // Side by side at one point: each tag still points at its boat, one stays there, the
    // others rise, and no two laid-out tags cover each other.
    for (int i = 1; i <= 3; ++i)
        boats[static_cast<size_t>(i)]->transform().SetPosition({5, 0, 20});
    PlayerMarker::UpdateAll();
    Frames(1); // lays the tags out
    std::vector<float> lifts;
    for (RectTransform* r : tags) {
        EXPECT_EQ(r->anchorMin, tags[0]->anchorMin);
        lifts.push_back(r->anchoredPosition.y);
    }
    std::sort(lifts.begin(), lifts.end());
    EXPECT_EQ(lifts[0], 0.0f);
    const float height = tags[0]->sizeDelta.y - 0.01f;
    EXPECT_GE(lifts[1] - lifts[0], height);
    EXPECT_GE(lifts[2] - lifts[1], height);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = i + 1; j < 3; ++j)
            EXPECT_FALSE(overlap(tags[i]->canvasRect(), tags[j]->canvasRect())) << i << " " << j;
    // Spread out again, every tag sits on its own boat.
    const float xs[] = {-15, 0, 15};
    for (int i = 1; i <= 3; ++i)
        boats[static_cast<size_t>(i)]->transform().SetPosition({xs[i - 1], 0, 20});
    PlayerMarker::UpdateAll();
    for (RectTransform* r : tags)
        EXPECT_EQ(r->anchoredPosition.y, 0.0f);
}

// A gate off the screen's side puts the marker on that edge, pointing at it; however high or low
// the gate, the marker stays off the corner boxes and the map it used to cover.
TEST_F(RaceHud, TheNextGateMarkerOnAScreenEdgeKeepsOffTheHudPanels) {
    GameObject& t = rt.CreateObject("track");
    t.SetActive(false);
    WaypointGroup& track = t.AddComponent<WaypointGroup>();
    WaypointGroup::Waypoint* gate = &track.AddWaypoint(WaypointGroup::Waypoint({0, 0, 0}, 5));
    track.AddWaypoint(WaypointGroup::Waypoint({0, 0, 200}, 5));
    t.SetActive(true);
    ui->Setup(0);
    ui->SetGameplayUi(true);
    RaceManager::RaceStarted = true;
    cam->transform().SetPosition({0, 2, 0});
    cam->transform().SetRotation(Quat::Identity());
    RectTransform* marker = FindUi<RectTransform>(*hud, "nextGate");
    ASSERT_NE(marker, nullptr);
    std::vector<const RectTransform*> panels;
    for (const char* name : {"lapBox", "placeBox", "timeBox", "speedBox", "mapFrame"})
        if (auto* r = FindUi<RectTransform>(*hud, name)) panels.push_back(r);
    ASSERT_EQ(panels.size(), 5u);
    const struct {
        Vec3 at;
        bool right;
    } cases[] = {
        {{-120, 60, 20}, false},  // up on the left: under the lap box before
        {{-120, -70, 20}, false}, // down on the left: over the map
        {{120, 60, 20}, true},    // the time box
        {{120, -70, 20}, true},   // the speed box
        {{0, 0, -50}, false},     // behind, a little to the left
    };
    for (const auto& c : cases) {
        gate->point = c.at + (c.at.z < 0 ? Vec3(-5, 0, 0) : Vec3());
        Frames(3); // placed, then laid out where it was placed
        const Rect m = marker->canvasRect();
        EXPECT_EQ(marker->anchorMin.x > 0.5f, c.right) << c.at.x << ", " << c.at.y;
        for (const RectTransform* p : panels) {
            const Rect b = p->canvasRect();
            const bool overlaps =
                m.xMin() < b.xMax() && m.xMax() > b.xMin() && m.yMin() < b.yMax() && m.yMax() > b.yMin();
            EXPECT_FALSE(overlaps) << p->gameObject().name() << " under the marker for a gate at " << c.at.x
                                   << ", " << c.at.y << ", " << c.at.z;
        }
    }
}

TEST_F(RaceHud, PausedLabelShowsWhileStoppedUnlessAPauseScreenCoversIt) {
    ui->Setup(0);
    ui->SetGameplayUi(true);
    Frames(1);
    ASSERT_NE(ui->hints, nullptr);
    GameObject* label = ui->hints->paused;
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->activeSelf());
    rt.SetTimeScale(0);
    Frames(1);
    EXPECT_TRUE(label->activeSelf());
    bool covered = true;
    RaceHints::pauseScreenShown = [&] { return covered; };
    Frames(1);
    EXPECT_FALSE(label->activeSelf()) << "the label shows through the pause screen";
    covered = false;
    Frames(1);
    EXPECT_TRUE(label->activeSelf());
    rt.SetTimeScale(1);
    Frames(1);
    EXPECT_FALSE(label->activeSelf());
}

TEST_F(RaceHud, MapDotsSitAtTheScaledPositionLeaderOnTop) {
    ui->Setup(0);
    ui->SetGameplayUi(true);
    Frames(6);
    boats[0]->transform().SetPosition({100, 0, -50});
    std::vector<PlayerMapMarker*> dots = All<PlayerMapMarker>();
    ASSERT_EQ(dots.size(), 4u);
    // Places 1, 2, 3, 4 of the boats in roster order.
    for (PlayerMapMarker* d : dots)
        d->UpdatePosition();
    RectTransform* first = nullptr; // the player's dot: roster 0 has primary red 0
    for (PlayerMapMarker* d : dots)
        if (d->primary && d->primary->color.r == 0.0f) first = d->gameObject().GetComponent<RectTransform>();
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->anchorMin.x, 0.78f, 1e-5);
    EXPECT_NEAR(first->anchorMin.y, 0.36f, 1e-5);
    // Leader last among the siblings (the map image is child 0): places 1..4 at 4, 3, 2, 1.
    for (size_t i = 0; i < dots.size(); ++i) {
        const float r = dots[i]->primary->color.r;
        const int roster = static_cast<int>(std::lround(r / 0.2f));
        EXPECT_EQ(dots[i]->transform().GetSiblingIndex(), 4 + 1 - boats[static_cast<size_t>(roster)]->Place);
        EXPECT_EQ(dots[i]->primary->color.a, 1.0f); // livery alpha forced to 1
        EXPECT_EQ(dots[i]->secondary->color.a, 1.0f);
    }
}

TEST_F(RaceHud, ResultRowsShowPlaceBestLapAndAFrozenFinishTime) {
    ui->Setup(0);
    Frames(6);
    RaceStatsPlayer* row = ui->raceStats()[1];
    ASSERT_NE(row, nullptr);
    RaceManager::RaceTime = 80;
    boats[1]->SplitTimes = {12.5f};
    row->UpdateStats();
    EXPECT_EQ(row->place->text(), "2nd");
    EXPECT_EQ(row->playerName->text(), "Ansa");
    EXPECT_EQ(row->boatType->text(), "racer");
    EXPECT_EQ(row->bestLap->text(), "N/A");
    EXPECT_EQ(row->time->text(), "01:20.000");
    EXPECT_EQ(row->transform().GetSiblingIndex(), 2);
    boats[1]->SplitTimes = {12.5f, 75.0f, 131.25f};
    boats[1]->MatchComplete = true;
    RaceManager::RaceTime = 150;
    row->UpdateStats();
    EXPECT_EQ(row->bestLap->text(), "00:56.250");
    EXPECT_EQ(row->time->text(), "02:11.250");
    RaceManager::RaceTime = 170;
    row->UpdateStats();
    EXPECT_EQ(row->time->text(), "02:11.250");
    boats[1]->DidNotFinish = true;
    row->UpdateStats();
    EXPECT_EQ(row->time->text(), "DNF");
}

TEST_F(RaceHud, MatchEndShowsTheTableAndContinueLeavesOnce) {
    ui->Setup(0);
    ui->SetGameplayUi(true);
    Frames(6);
    ui->MatchEnd();
    EXPECT_TRUE(ui->matchEnd->activeInHierarchy());
    EXPECT_TRUE(ui->raceStat->activeInHierarchy());
    EXPECT_FALSE(ui->gameplayUi->activeSelf());
    // Enter presses the focused continue control once the short guard time has passed.
    UiSystem& uis = rt.System<UiSystem>();
    UiInput enter;
    enter.submit = true;
    uis.Process(enter);
    EXPECT_TRUE(RaceManager::RaceData != nullptr); // too early: a held throttle button must not skip it
    Frames(100);
    EXPECT_TRUE(ui->continueButton->interactable);
    EXPECT_EQ(uis.focused(), ui->continueButton);
    uis.Process(enter);
    EXPECT_TRUE(RaceManager::RaceData == nullptr); // the race was unloaded
}

} // namespace
} // namespace Skerrow::UI

#include "boats/Joystick.h"
#include "platform/input/InputSystem.h"

namespace Skerrow::UI {
namespace {

TEST(RaceHudTouch, TheStickSitsOnItsImageAndSteersTheVirtualGamepad) {
    Runtime rt;
    InputSystem& input = rt.System<InputSystem>();
    input.SetScreenSize({1280, 720});
    UiSystem& ui = rt.System<UiSystem>();
    ui.SetScreenSize({1280, 720});
    RegisterRaceUi(rt.System<Assets>());
    GameObject* hud = rt.System<Assets>().Instantiate(kRaceUiTouchTemplate);
    ASSERT_NE(hud, nullptr);
    hud->GetComponent<RaceUI>()->SetGameplayUi(true);
    rt.Frame(1 / 60.0f);
    rt.Frame(1 / 60.0f);
    GameObject* stick = FindUi(*hud, "stick");
    ASSERT_NE(stick, nullptr);
    ::Joystick* joystick = stick->GetComponent<::Joystick>();
    ASSERT_NE(joystick, nullptr);
    // The stick's centre in bottom-left pixels, from its laid-out rectangle.
    const Rect r = stick->GetComponent<RectTransform>()->screenRect();
    const Vec2 centre(r.x + r.width / 2, 720 - (r.y + r.height / 2));
    EXPECT_TRUE(joystick->rect.Contains(centre));
    auto finger = [&](FingerAction a, Vec2 px) {
        ASSERT_TRUE(InputSystem::PushFinger(a, 7, Vec2(px.x / 1280, 1 - px.y / 720)));
        rt.Frame(1 / 60.0f);
    };
    finger(FingerAction::Down, centre);
    finger(FingerAction::Move, centre + Vec2(40, 0));
    ASSERT_NE(joystick->control(), nullptr);
    EXPECT_GT(joystick->control()->ReadVec2().x, 0.3f); // steering right
    finger(FingerAction::Up, centre + Vec2(40, 0));
    EXPECT_EQ(joystick->control()->ReadVec2().x, 0.0f);
    RaceManager::raceStarted.RemoveAll();
}

} // namespace
} // namespace Skerrow::UI
