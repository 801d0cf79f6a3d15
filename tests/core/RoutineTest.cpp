/*
 * Checks code that spreads its work over time: coroutines started on a component, repeating
 * timers, and events with removable handlers. A routine runs at once up to its first wait, and
 * later frames carry it on until it ends, throws, or its owner is disabled or destroyed. The tests
 * drive the frames by hand and read progress from locals that the routines and handlers hold by
 * reference.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/scene/Assets.h"

using namespace Skerrow;

namespace {
struct Host : Component {};

// A coroutine keeps reference parameters as references, so the log and the runtime must outlive
// it.
Routine Frames(std::vector<int>& log, Runtime& rt) {
    log.push_back(rt.frameCount());
    co_await NextFrame{};
    log.push_back(rt.frameCount());
    co_await NextFrame{};
    log.push_back(rt.frameCount());
}
Routine Seconds(bool& done) {
    co_await WaitSeconds{1.0f};
    done = true;
}
Routine Child(int& steps) {
    ++steps;
    co_await NextFrame{};
    ++steps;
}
Routine Parent(int& steps, bool& done) {
    co_await Child(steps);
    done = true;
}
Routine Spawn(Assets& assets, GameObject*& out) {
    out = co_await assets.InstantiateAsync("thing");
}
Routine Thrower() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
}
} // namespace

TEST(Routines, WaitForFramesSecondsAndChildren) {
    Runtime rt;
    auto& h = rt.CreateObject("h").AddComponent<Host>();
    std::vector<int> frames;
    h.StartRoutine(Frames(frames, rt));
    EXPECT_EQ(frames, (std::vector<int>{0})); // ran at once up to its first wait
    rt.Frame(0.1f);
    rt.Frame(0.1f);
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2}));

    bool secondsDone = false;
    h.StartRoutine(Seconds(secondsDone));
    // Nine frames add up to 0.9 s, short of the one-second wait. The next frame is 0.11 s, which
    // lands at 1.01 and leaves room for float rounding.
    for (int i = 0; i < 9; ++i)
        rt.Frame(0.1f);
    EXPECT_FALSE(secondsDone);
    rt.Frame(0.11f);
    EXPECT_TRUE(secondsDone);

    int steps = 0;
    bool parentDone = false;
    h.StartRoutine(Parent(steps, parentDone));
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(parentDone);
    // This frame finishes the child; the parent's end is checked after one more.
    rt.Frame(0.1f);
    EXPECT_EQ(steps, 2);
    rt.Frame(0.1f);
    EXPECT_TRUE(parentDone);
}

TEST(Routines, WaitForInstantiationCompletesOnALaterFrame) {
    Runtime rt;
    auto& assets = rt.System<Assets>();
    assets.RegisterTemplate("thing", [](GameObject& go) { go.SetTag("made"); });
    auto& h = rt.CreateObject("h").AddComponent<Host>();
    GameObject* made = nullptr;
    h.StartRoutine(Spawn(assets, made));
    EXPECT_EQ(made, nullptr);
    rt.Frame(0.016f);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->tag(), "made");

    // An unknown template fails at once, with no frame needed, and the error names it.
    auto bad = assets.InstantiateAsync("nope");
    EXPECT_TRUE(bad.IsDone());
    EXPECT_FALSE(bad.Succeeded());
    EXPECT_NE(bad.Error().find("nope"), std::string::npos);
}

TEST(Routines, StopWhenOwnerDisabledOrDestroyed) {
    Runtime rt;
    auto& h = rt.CreateObject("h").AddComponent<Host>();
    std::vector<int> frames;
    auto handle = h.StartRoutine(Frames(frames, rt));
    h.SetEnabled(false);
    EXPECT_TRUE(handle.Done());
    rt.Frame(0.1f);
    // The one entry is from the start; disabling the owner ended the routine before its second.
    EXPECT_EQ(frames.size(), 1u);

    h.SetEnabled(true);
    frames.clear();
    handle = h.StartRoutine(Frames(frames, rt));
    rt.Destroy(h.gameObject());
    rt.Frame(0.1f); // resumes once this frame, destroyed at its end
    rt.Frame(0.1f);
    EXPECT_TRUE(handle.Done());
    // One entry from the start and one from the frame in which the owner was destroyed.
    EXPECT_EQ(frames.size(), 2u);
}

TEST(Routines, AnEscapingErrorEndsTheRoutineAndIsLogged) {
    Runtime rt;
    Log::Clear();
    auto& h = rt.CreateObject("h").AddComponent<Host>();
    auto handle = h.StartRoutine(Thrower());
    // The throw sits behind a wait, so it escapes while the frame resumes the routine, not inside
    // StartRoutine.
    rt.Frame(0.1f);
    EXPECT_TRUE(handle.Done());
    EXPECT_TRUE(Log::Contains("routine stopped by an error: boom"));
}

TEST(Timers, RepeatingTimerRunsEveryIntervalUntilCancelled) {
    Runtime rt;
    auto& h = rt.CreateObject("h").AddComponent<Host>();
    int calls = 0;
    h.InvokeRepeating(
        "tick", [&] { ++calls; }, 0.5f, 1.0f);
    for (int i = 0; i < 30; ++i)
        rt.Frame(0.1f); // 3 s: calls at 0.5, 1.5, 2.5
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(h.IsInvoking("tick"));
    h.CancelInvoke("tick");
    // Two more seconds would have brought calls at 3.5 and 4.5 s.
    for (int i = 0; i < 20; ++i)
        rt.Frame(0.1f);
    EXPECT_EQ(calls, 3);
}

TEST(Events, AddRemoveRaise) {
    Event<int> e;
    int sum = 0;
    auto t1 = e.Add([&](int v) { sum += v; });
    // Declared before Add so the handler can capture it by reference. The handler reads it when
    // raised, after the token has been assigned.
    Event<int>::Token t2 = 0;
    t2 = e.Add([&](int v) {
        sum += 10 * v;
        e.Remove(t2); // removing itself while raising is fine
    });
    // The first raise adds 1 + 10 and the second just 1, because the other handler has removed
    // itself: 12.
    e.Raise(1);
    e.Raise(1);
    EXPECT_EQ(sum, 12);
    e.Remove(t1);
    e.Raise(5);
    EXPECT_EQ(sum, 12);
    e.Add([&](int) { sum = -1; });
    e.RemoveAll();
    e.Raise(1);
    EXPECT_EQ(sum, 12);
}
