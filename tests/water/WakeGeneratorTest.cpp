// Boat wakes: trails that grow behind a moving emitter, drift sideways, age and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/Assets.h"
#include "water/WakeGenerator.h"

using namespace Skerrow;
using WaterSystem::WakeGenerator;

namespace {

constexpr float kDt = 0.1f; // exact enough in float for the ages below

class Wakes : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        WaterSystem::RegisterWakeLineTemplate(rt.System<Assets>());
        GameObject& go = rt.CreateObject("Boat");
        go.SetActive(false);
        gen = &go.AddComponent<WakeGenerator>();
        gen->wakes.push_back({{1, 0, -2}, {}});
        boat = &go.transform();
        go.SetActive(true);
        // The two lines arrive on later frames; until then the wake is skipped.
        for (int i = 0; i < 3 && gen->wakes[0].lines.size() < 2; ++i)
            rt.Frame(kDt);
        ASSERT_EQ(gen->wakes[0].lines.size(), 2u);
    }
    WakeGenerator::WakeLine& Line(int i) { return gen->wakes[0].lines[static_cast<size_t>(i)]; }

    Runtime rt;
    WakeGenerator* gen = nullptr;
    Transform* boat = nullptr;
};

} // namespace

TEST_F(Wakes, FirstFrameHasTheEmitterAndOnePointOnEachSide) {
    WakeGenerator::Wake& w = gen->wakes[0];
    gen->DoWake(-1, w, Line(0), kDt);
    gen->DoWake(+1, w, Line(1), kDt);
    for (int s = 0; s < 2; ++s) {
        LineRenderer& lr = *Line(s).lineRenderer;
        ASSERT_EQ(lr.positionCount(), 2);
        // Line 0 is on the -x side, line 1 on +x, both at y = 0 behind the boat.
        EXPECT_FLOAT_EQ(lr.GetPosition(0).x, s == 0 ? -1.0f : 1.0f);
        EXPECT_FLOAT_EQ(lr.GetPosition(0).z, -2.0f);
        EXPECT_FLOAT_EQ(lr.GetPosition(0).y, 0.0f);
    }
    // The point drifts outwards: left for line 0, right for line 1.
    EXPECT_LT(Line(0).points[0].pos.x, -1.0f);
    EXPECT_GT(Line(1).points[0].pos.x, 1.0f);
}

TEST_F(Wakes, StillBoatPointsDriftAtThreeMetresASecondAndGoAfterMaxAge) {
    WakeGenerator::Wake& w = gen->wakes[0];
    gen->DoWake(+1, w, Line(1), kDt);
    const float x0 = Line(1).points[0].pos.x;
    float oldestX = x0;
    int frames = 1;
    size_t most = 0;
    // Follow the first point (always the oldest) until it goes.
    while (frames < 100) {
        gen->DoWake(+1, w, Line(1), kDt);
        ++frames;
        most = std::max(most, Line(1).points.size());
        if (Line(1).points.back().pos.x < oldestX) break; // the first point is gone
        oldestX = Line(1).points.back().pos.x;
    }
    // It moved 0.3 m a frame for every frame it lived, and went once older than maxAge.
    EXPECT_NEAR(oldestX - x0, 3.0f * kDt * static_cast<float>(frames - 2), 1e-3f);
    EXPECT_NEAR(static_cast<float>(frames - 1) * kDt, gen->maxAge + kDt, 1e-4f);
    // A still emitter adds a point only when the newest has drifted genDistance away from it.
    EXPECT_LE(most, static_cast<size_t>(gen->maxAge * 3.0f / gen->genDistance) + 1);
}

TEST_F(Wakes, AgeExactlyMaxAgeStaysOneMoreFrame) {
    WakeGenerator::Wake& w = gen->wakes[0];
    gen->genDistance = 100; // this point only
    gen->DoWake(+1, w, Line(1), kDt);
    Line(1).points[0].age = gen->maxAge; // exactly
    gen->DoWake(+1, w, Line(1), kDt);
    ASSERT_EQ(Line(1).points.size(), 1u);
    gen->DoWake(+1, w, Line(1), kDt);
    EXPECT_TRUE(Line(1).points.empty());
}

TEST_F(Wakes, OnlyMovingMoreThanGenDistanceAddsAPoint) {
    WakeGenerator::Wake& w = gen->wakes[0];
    gen->maxAge = 100;
    gen->DoWake(+1, w, Line(1), 0); // no drift, so distances stay exact
    struct Case {
        float move;
        size_t points;
    };
    for (const Case c : {Case{0.5f, 1}, Case{0.25f, 1}, Case{0.5001f, 2}}) {
        const Vec3 newest = Line(1).points.front().pos;
        boat->SetPosition(newest - Vec3(1, 0, -2) + Vec3(0, 0, c.move));
        gen->DoWake(+1, w, Line(1), 0);
        EXPECT_EQ(Line(1).points.size(), c.points) << "moved " << c.move << " m from the newest point";
    }
}

TEST_F(Wakes, RunningBoatLeavesABoundedTrailAndDisablingDestroysTheLines) {
    for (int i = 0; i < 200; ++i) {
        boat->SetPosition(boat->position() + Vec3(0, 0, 1.0f));
        rt.Frame(kDt);
    }
    // At most one point a frame, none older than maxAge: 5 s at 10 frames a second.
    for (int s = 0; s < 2; ++s) {
        EXPECT_LE(Line(s).points.size(), 52u);
        EXPECT_GE(Line(s).points.size(), 49u);
        EXPECT_EQ(Line(s).lineRenderer->positionCount(), static_cast<int>(Line(s).points.size()) + 1);
    }
    const auto lines = gen->_lrs;
    ASSERT_EQ(lines.size(), 2u);
    gen->SetEnabled(false);
    EXPECT_TRUE(gen->_lrs.empty());
    size_t lineRenderers = rt.FindObjectsOfType<LineRenderer>().size();
    rt.Frame(kDt); // destroys take effect at the end of the frame
    EXPECT_EQ(rt.FindObjectsOfType<LineRenderer>().size(), lineRenderers - 2);
    // Enabled again: two fresh lines, updated again.
    gen->SetEnabled(true);
    for (int i = 0; i < 3; ++i)
        rt.Frame(kDt);
    EXPECT_EQ(gen->wakes[0].lines.size(), 2u);
    EXPECT_EQ(gen->_lrs.size(), 2u);
}

TEST_F(Wakes, AnUnseenRunLeavesTheTrailsEmptyAndTheyStartWhenSeenAgain) {
    rt.SetUnseen(true);
    for (int i = 0; i < 20; ++i) {
        boat->SetPosition(boat->position() + Vec3(0, 0, 1.0f));
        rt.Frame(kDt);
    }
    for (int s = 0; s < 2; ++s) {
        EXPECT_TRUE(Line(s).points.empty());
        EXPECT_EQ(Line(s).lineRenderer->positionCount(), 0);
    }
    rt.SetUnseen(false);
    rt.Frame(kDt);
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(Line(s).lineRenderer->positionCount(), 2);
}

TEST(WakesWithoutOrigins, DoNothing) {
    Runtime rt;
    WaterSystem::RegisterWakeLineTemplate(rt.System<Assets>());
    auto& gen = rt.CreateObject("Boat").AddComponent<WakeGenerator>();
    for (int i = 0; i < 3; ++i)
        rt.Frame(kDt);
    EXPECT_TRUE(gen._lrs.empty());
}
