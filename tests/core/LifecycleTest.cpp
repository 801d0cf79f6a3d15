/*
 * Runs small components through whole frames and checks which callbacks run, in what order and how
 * often. Recorders append each call to one shared list, which a test clears before the part it
 * wants to compare, so an expected list covers just the calls since the last clear. Other tests
 * read the runtime's clocks, look objects up by name after a destroy or a scene unload, or search
 * the log for errors thrown by components.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

using namespace Skerrow;

namespace {
// Shared by the tests that use Recorder and not reset between them, so each of those clears it
// before recording.
std::vector<std::string> g_calls;

// Writes "id.Callback" for each callback, so one list shows how the calls of several objects
// interleave.
struct Recorder : Component {
    std::string id;
    explicit Recorder(std::string i) : id(std::move(i)) {}
    void Awake() override { g_calls.push_back(id + ".Awake"); }
    void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
    void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
    void Start() override { g_calls.push_back(id + ".Start"); }
    void FixedUpdate() override { g_calls.push_back(id + ".FixedUpdate"); }
    void Update() override { g_calls.push_back(id + ".Update"); }
    void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
    void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

struct OnlyUpdate : Component {
    int updates = 0;
    void Update() override { ++updates; }
};
} // namespace

TEST(Lifecycle, FrameOrderPhysicsBeforeUpdateStartFirstLateLast) {
    Runtime rt;
    g_calls.clear();
    auto& go = rt.CreateObject("a");
    go.AddComponent<Recorder>("a");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    g_calls.clear();
    // Start comes before the first physics step, not just before the first Update.
    rt.Frame(0.05f); // 0.05 s at a 0.02 s step: two physics steps
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.FixedUpdate", "a.Update",
                                                 "a.LateUpdate"}));
}

TEST(Lifecycle, DestroyTakesEffectAtEndOfFrame) {
    Runtime rt;
    g_calls.clear();
    auto& go = rt.CreateObject("victim");
    go.AddComponent<Recorder>("v");
    struct Killer : Component {
        GameObject* target = nullptr;
        void Update() override {
            runtime().Destroy(*target);
            g_calls.push_back("killed");
        }
        Runtime& runtime() { return gameObject().runtime(); }
    };
    auto& k = rt.CreateObject("killer").AddComponent<Killer>();
    k.target = &go;
    // The victim was created first, so its Update has already run when the killer destroys it. A
    // zero-length frame takes no physics step and keeps FixedUpdate out of the list.
    rt.Frame(0.0f);
    // The victim still got its LateUpdate in the frame it was destroyed.
    auto late = std::find(g_calls.begin(), g_calls.end(), "v.LateUpdate");
    auto destroyed = std::find(g_calls.begin(), g_calls.end(), "v.OnDestroy");
    // A missing call would leave its iterator at end(), and the order check below would then prove
    // nothing.
    ASSERT_NE(late, g_calls.end());
    ASSERT_NE(destroyed, g_calls.end());
    EXPECT_LT(late, destroyed);
    EXPECT_EQ(rt.Find("victim"), nullptr);
}

TEST(Lifecycle, ComponentsAddedOrDestroyedMidFrameJoinAndLeaveThePassesInOrder) {
    Runtime rt;
    g_calls.clear();
    struct Spawner : Component {
        GameObject* victim = nullptr;
        int frame = 0;
        void Update() override {
            if (++frame == 1) {
                // Made during Update: it misses this Update pass, starts and runs from LateUpdate.
                GameObject& go = gameObject().runtime().CreateObject("late");
                go.AddComponent<Recorder>("late");
            } else if (frame == 2) {
                gameObject().runtime().Destroy(*victim);
            }
        }
    };
    // The spawner is created before the victim, so in each pass its Update runs first. That is why
    // "late" wakes before v.Update in the first frame.
    auto& spawner = rt.CreateObject("spawner").AddComponent<Spawner>();
    auto& victim = rt.CreateObject("victim");
    victim.AddComponent<Recorder>("v");
    spawner.victim = &victim;
    // Drops the victim's Awake and OnEnable, which ran as soon as the component was added.
    g_calls.clear();
    rt.Frame(0.0f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"v.Start", "late.Awake", "late.OnEnable", "v.Update",
                                                 "v.LateUpdate", "late.Start", "late.LateUpdate"}));
    g_calls.clear();
    rt.Frame(0.0f); // the victim is destroyed by the spawner, before its own Update: it still runs
    rt.Frame(0.0f);
    // The first four calls are the second frame's passes, then the victim's teardown at its end;
    // the last two are the third frame, with "late" alone.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"v.Update", "late.Update", "v.LateUpdate", "late.LateUpdate",
                                        "v.OnDisable", "v.OnDestroy", "late.Update", "late.LateUpdate"}));
}

TEST(Lifecycle, InactiveObjectsAreSkippedAndReactivationEnables) {
    Runtime rt;
    g_calls.clear();
    auto& parent = rt.CreateObject("p");
    auto& child = rt.CreateObject("c");
    child.transform().SetParent(&parent.transform());
    parent.SetActive(false);
    // The child is active itself; it is the inactive parent that holds back its Awake.
    child.AddComponent<Recorder>("c");
    EXPECT_TRUE(g_calls.empty()); // no Awake under an inactive parent
    rt.Frame(0.0f);
    EXPECT_TRUE(g_calls.empty());
    parent.SetActive(true);
    // Activating the parent wakes the child at once, without a frame. Start is not in the list
    // because it waits for the next frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
}

TEST(Lifecycle, TimeScaleZeroStopsPhysicsNotFrames) {
    Runtime rt;
    auto& c = rt.CreateObject("u").AddComponent<OnlyUpdate>();
    rt.SetTimeScale(0);
    rt.Frame(0.1f);
    EXPECT_EQ(c.updates, 1);
    EXPECT_EQ(rt.time(), 0.0f);
    EXPECT_EQ(rt.fixedTime(), 0.0f);
    // Unscaled time ignores the scale, so it still moves by the full 0.1 s.
    EXPECT_NEAR(rt.unscaledTime(), 0.1f, 1e-6);
}

TEST(Lifecycle, PhysicsStepsPerFrameAreCapped) {
    Runtime rt;
    rt.SetMaxPhysicsSteps(3);
    rt.Frame(1.0f);
    // One second at a 0.02 s step would be 50 steps; the cap stops at 3, and 3 x 0.02 = 0.06.
    EXPECT_NEAR(rt.fixedTime(), 0.06f, 1e-5);
}

TEST(Lifecycle, DontDestroyOnLoadSurvivesSceneUnload) {
    Runtime rt;
    Scene& level = rt.CreateScene("level", 1);
    // Objects are created in the active scene, so from here on they belong to the level and would
    // go with it.
    rt.SetActiveScene(level);
    auto& keeper = rt.CreateObject("keeper");
    auto& child = rt.CreateObject("keeperChild");
    child.transform().SetParent(&keeper.transform());
    rt.CreateObject("gone");
    // Just the parent is marked; the child has to survive through its place in the hierarchy.
    rt.DontDestroyOnLoad(keeper);
    rt.UnloadSceneNow(level);
    EXPECT_NE(rt.Find("keeper"), nullptr);
    EXPECT_NE(rt.Find("keeperChild"), nullptr);
    EXPECT_EQ(rt.Find("gone"), nullptr);
}

TEST(Transform, HierarchyKeepsWorldPoseWhenReparented) {
    Runtime rt;
    auto& a = rt.CreateObject("a");
    auto& b = rt.CreateObject("b");
    a.transform().SetPosition({10, 0, 0});
    a.transform().SetRotation(Quat::Euler(0, 90, 0));
    b.transform().SetPosition({10, 0, 5});
    b.transform().SetParent(&a.transform());
    EXPECT_NEAR(b.transform().position().z, 5, 1e-4);
    // b sits 5 m along world +z = a's -x (a yawed +90 turns +z toward +x).
    EXPECT_NEAR(b.transform().localPosition().x, -5, 1e-4);
    // Moving a by -10 along x carries b from x = 10 to 0 and leaves its z at 5.
    a.transform().SetPosition({0, 0, 0});
    EXPECT_NEAR(b.transform().position().x, 0, 1e-4);
    EXPECT_NEAR(b.transform().position().z, 5, 1e-4); // moved with its parent
}

namespace {
// Update throws each time, Start just on request, so one type can supply an error from either
// phase.
struct Thrower : Component {
    bool inStart = false;
    explicit Thrower(bool start) : inStart(start) {}
    void Start() override {
        if (inStart) throw std::runtime_error("bad start");
    }
    void Update() override { throw std::runtime_error("bad update"); }
};
} // namespace

TEST(Lifecycle, AComponentErrorIsLoggedAndTheFrameGoesOn) {
    Runtime rt;
    Log::Clear();
    rt.CreateObject("broken").AddComponent<Thrower>(true);
    rt.CreateObject("flaky").AddComponent<Thrower>(false);
    // Created last, so it runs after both throwers: a pass cut short by an error would leave its
    // count below 2.
    auto& fine = rt.CreateObject("fine").AddComponent<OnlyUpdate>();
    EXPECT_NO_THROW(rt.Frame(0.016f));
    EXPECT_NO_THROW(rt.Frame(0.016f));
    EXPECT_EQ(fine.updates, 2);
    EXPECT_TRUE(Log::Contains("error in a component of 'broken': bad start"));
    EXPECT_TRUE(Log::Contains("error in a component of 'flaky': bad update"));
}
