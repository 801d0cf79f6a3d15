// The legacy key and touch queries, and on-screen controls with their virtual device.
#include "InputTestSupport.h"

using namespace InputTest;

TEST_F(Fixture, KeyQueriesHoldForTheFrameOfTheEvent) {
    Key(Key::Space, true);
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::Space));
    EXPECT_TRUE(input.GetKey(Key::Space));
    EXPECT_TRUE(input.anyKey());
    Frame();
    EXPECT_FALSE(input.GetKeyDown(Key::Space)); // only in the frame it went down
    EXPECT_TRUE(input.GetKey(Key::Space));
    Key(Key::Space, true); // a second down without an up (key repeat) changes nothing
    Frame();
    EXPECT_FALSE(input.GetKeyDown(Key::Space));
    Key(Key::Space, false);
    Frame();
    EXPECT_TRUE(input.GetKeyUp(Key::Space));
    EXPECT_FALSE(input.GetKey(Key::Space));
    Frame();
    EXPECT_FALSE(input.GetKeyUp(Key::Space));
    EXPECT_FALSE(input.GetKeyDown(Key::LeftArrow));
}

TEST_F(Fixture, TouchesCountQuickTapsAndLiveUntilTheFrameAfterTheyEnd) {
    input.SetScreenSize(Vec2(1000, 500));
    EXPECT_EQ(input.touchCount(), 0);
    Finger(FingerAction::Down, 3, 0.25f, 0.2f);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_NEAR(input.GetTouch(0).position.x, 250, 1e-3); // pixels from the bottom-left
    EXPECT_NEAR(input.GetTouch(0).position.y, 400, 1e-3);
    EXPECT_EQ(input.GetTouch(0).tapCount, 1);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    Finger(FingerAction::Up, 3, 0.25f, 0.2f);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended); // seen in the frame it ended
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_THROW(input.GetTouch(0), std::out_of_range);

    // The second and third quick tap near the first count on; a far or late one starts again.
    for (int expected : {2, 3}) {
        Finger(FingerAction::Down, 3, 0.25f, 0.2f);
        Frame();
        EXPECT_EQ(input.GetTouch(0).tapCount, expected);
        Finger(FingerAction::Up, 3, 0.25f, 0.2f);
        Frame(2);
    }
    Finger(FingerAction::Down, 3, 0.9f, 0.9f);
    Frame();
    EXPECT_EQ(input.GetTouch(0).tapCount, 1);
    Finger(FingerAction::Up, 3, 0.9f, 0.9f);
    Frame(60);
    Finger(FingerAction::Down, 3, 0.9f, 0.9f);
    Frame();
    EXPECT_EQ(input.GetTouch(0).tapCount, 1);

    // Two fingers; moving reports its delta for the frame.
    Finger(FingerAction::Down, 4, 0.5f, 0.5f);
    Finger(FingerAction::Move, 4, 0.6f, 0.5f);
    Frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_NEAR(input.GetTouch(1).deltaPosition.x, 100, 1e-3);
    EXPECT_EQ(input.GetTouch(1).deltaPosition.y, 0);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
}

namespace {

// An on-screen stick feeding a gamepad stick, recording the pointer events that reach it.
struct TestStick : OnScreenControl, IPointerDownHandler, IDragHandler, IPointerUpHandler {
    explicit TestStick(std::string p = "<Gamepad>/leftStick") : path(std::move(p)) {}
    std::string path;
    std::vector<std::string> events;
    std::string controlPathInternal() const override { return path; }
    void SetControlPathInternal(std::string p) override { path = std::move(p); }
    void OnPointerDown(const PointerEventData* e) override { Note("down", e); }
    void OnDrag(const PointerEventData* e) override {
        Note("drag", e);
        SendValueToControl(InputValue(Vec2(1, 0)));
    }
    void OnPointerUp(const PointerEventData* e) override {
        Note("up", e);
        SentDefaultValueToControl();
    }
    void Note(const char* what, const PointerEventData* e) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s %.0f,%.0f", what, e->position.x, e->position.y);
        events.emplace_back(buf);
    }
};

} // namespace

TEST_F(Fixture, OnScreenControlFeedsAVirtualDeviceFromPointerEvents) {
    input.SetScreenSize(Vec2(1000, 500));
    auto asset = Load(R"~({"maps":[{"name":"m","actions":[{"name":"steer"}],"bindings":[
        {"path":"<Gamepad>/leftStick/right","action":"steer"}]}]})~");
    Recorder steer;
    steer.Attach(*asset->FindAction("steer"));
    asset->Enable();

    GameObject& go = rt.CreateObject("stick");
    TestStick& stick = go.AddComponent<TestStick>();
    stick.rect.position = Vec2(100, 100);
    stick.rect.size = Vec2(100, 100);
    InputDevice* dev = input.gamepad();
    ASSERT_NE(dev, nullptr);
    EXPECT_TRUE(dev->isVirtual());
    EXPECT_EQ(stick.control(), dev->Find("leftStick"));

    // A press outside the stick reaches nothing; one inside is followed until it lifts.
    Finger(FingerAction::Down, 1, 0.9f, 0.1f);
    Frame();
    EXPECT_TRUE(stick.events.empty());
    Finger(FingerAction::Up, 1, 0.9f, 0.1f);
    Finger(FingerAction::Down, 2, 0.12f, 0.8f); // (120, 100)
    Finger(FingerAction::Move, 2, 0.3f, 0.8f);  // (300, 100): outside, still followed
    Finger(FingerAction::Up, 2, 0.3f, 0.8f);
    Frame();
    EXPECT_EQ(stick.events, (Log_{"down 120,100", "drag 300,100", "up 300,100"}));
    EXPECT_EQ(steer.Take(), (Log_{"S 1.00", "P 1.00", "C 0.00"}));

    // The virtual device goes with its last on-screen control.
    stick.SetEnabled(false);
    EXPECT_EQ(input.gamepad(), nullptr);
    EXPECT_TRUE(asset->FindAction("steer")->controls().empty());

    // A path that names no control is reported, not fatal.
    Log::Clear();
    TestStick& bad = rt.CreateObject("bad").AddComponent<TestStick>("<Gamepad>/leftStick/sideways");
    EXPECT_EQ(bad.control(), nullptr);
    EXPECT_EQ(input.gamepad(), nullptr);
    bool reported = false;
    for (const auto& e : Log::Entries())
        reported |= e.level == Log::Level::Error && e.text.find("leftStick/sideways") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(ScreenRect, ContainsAndLocalPoints) {
    ScreenRect r;
    r.position = Vec2(200, 100); // pivot on screen
    r.size = Vec2(100, 50);
    r.pivot = Vec2(0, 0);
    r.scale = 2; // a unit covers two pixels
    EXPECT_EQ(r.ScreenToLocal(Vec2(260, 140)), Vec2(30, 20));
    EXPECT_TRUE(r.Contains(Vec2(399, 199)));
    EXPECT_FALSE(r.Contains(Vec2(199, 150)));
    EXPECT_FALSE(r.Contains(Vec2(300, 201)));
}
