/*
 * Checks that the profiler sums time and calls per class, for components and runtime systems
 * alike, and records nothing until it is switched on. One class does real work and one does none,
 * so their order in the result is predictable.
 */
#include <gtest/gtest.h>

#include "platform/core/Runtime.h"

using namespace Skerrow;

namespace {
struct Busy : Component {
    // Volatile keeps the compiler from dropping the loop, which has to cost measurable time.
    volatile double sink = 0;
    void FixedUpdate() override {
        for (int i = 0; i < 20000; ++i)
            sink = sink + i * 0.5;
    }
    void Update() override {}
};
struct Idle : Component {
    void Update() override {}
};
struct Ticker : RuntimeSystem {
    explicit Ticker(Runtime&) {}
    void FixedStep(float) override {}
};
} // namespace

TEST(Profile, SumsTimeAndCallsByClassOnlyWhileOn) {
    Runtime rt;
    rt.CreateObject("a").AddComponent<Busy>();
    rt.CreateObject("b").AddComponent<Idle>();
    rt.System<Ticker>();
    rt.Frame(0.04f); // profiling off: nothing recorded
    EXPECT_TRUE(rt.Profile().empty());

    rt.SetProfiling(true);
    rt.Frame(0.04f); // two physics steps, one update
    const auto profile = rt.Profile();
    // Matches part of the type name, so qualifiers around it do not matter. The pointers refer
    // into the local copy in profile, which lets the check on front() compare addresses.
    auto find = [&](const char* part) -> const Runtime::ProfileEntry* {
        for (const auto& e : profile)
            if (e.type.find(part) != std::string::npos) return &e;
        return nullptr;
    };
    const auto* busy = find("Busy");
    const auto* idle = find("Idle");
    const auto* ticker = find("Ticker");
    ASSERT_TRUE(busy && idle && ticker);
    EXPECT_EQ(busy->calls, 3); // two FixedUpdates and an Update
    EXPECT_EQ(idle->calls, 1);
    EXPECT_GE(ticker->calls, 2);
    EXPECT_GT(busy->seconds, idle->seconds);
    EXPECT_EQ(&profile.front(), busy); // most time first

    rt.ResetProfile();
    EXPECT_TRUE(rt.Profile().empty());
}
