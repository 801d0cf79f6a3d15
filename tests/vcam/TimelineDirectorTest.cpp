/*
 * Steps TimelineDirector components through a bare Runtime and checks their clock, playing state
 * and callbacks. Frames advance a playing director's time, while Play, Pause, Stop and switching
 * the object off are called between frames. The frame length divides the durations evenly, so the
 * frame in which a timeline ends is known exactly.
 */
#include <gtest/gtest.h>

#include "platform/core/Runtime.h"
#include "platform/vcam/TimelineDirector.h"

using namespace Skerrow;

namespace {
constexpr float kFrame = 0.125f; // exact in binary: no drift over the frames
}

TEST(TimelineDirector, PlaysOnAwakeForItsDurationThenStopsAndRewinds) {
    Runtime rt;
    auto& d = rt.CreateObject("intro").AddComponent<TimelineDirector>();
    d.duration = 1.0f;
    int stopped = 0;
    d.stopped.Add([&] { ++stopped; });
    EXPECT_TRUE(d.playing()); // already when added: a scene's intro plays before its first frame
    int frames = 0;
    // The limit of 100 keeps a director that never stops from hanging the test; one second at
    // 0.125 must take 8 frames.
    do {
        rt.Frame(kFrame);
        ++frames;
    } while (d.playing() && frames < 100);
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(d.time(), 0.0f);
}

TEST(TimelineDirector, WrapModesAndManualControl) {
    Runtime rt;
    auto& hold = rt.CreateObject("hold").AddComponent<TimelineDirector>();
    hold.duration = 0.25f;
    hold.extrapolationMode = TimelineDirector::WrapMode::Hold;
    auto& loop = rt.CreateObject("loop").AddComponent<TimelineDirector>();
    loop.duration = 0.25f;
    loop.extrapolationMode = TimelineDirector::WrapMode::Loop;
    auto& manual = rt.CreateObject("manual").AddComponent<TimelineDirector>(false);
    manual.duration = 5;
    // Three frames make 0.375 s, one frame past the end of the short timelines. Hold stays at 0.25
    // and still counts as playing, while Loop wraps to 0.375 - 0.25 = 0.125.
    for (int i = 0; i < 3; ++i)
        rt.Frame(kFrame);
    EXPECT_TRUE(hold.playing());
    EXPECT_FLOAT_EQ(hold.time(), 0.25f);
    EXPECT_TRUE(loop.playing());
    EXPECT_FLOAT_EQ(loop.time(), 0.125f);
    EXPECT_FALSE(manual.playing());
    EXPECT_EQ(manual.time(), 0.0f);

    manual.Play();
    rt.Frame(kFrame);
    manual.Pause();
    // Runs while paused and must add nothing, so the time stays at the one frame played.
    rt.Frame(kFrame);
    EXPECT_FLOAT_EQ(manual.time(), 0.125f);
    manual.Play();
    // Unlike Pause, this rewinds, and it does so at once, without a frame in between.
    manual.Stop();
    EXPECT_FALSE(manual.playing());
    EXPECT_EQ(manual.time(), 0.0f);

    // A switched-off timeline halts.
    hold.gameObject().SetActive(false);
    EXPECT_FALSE(hold.playing());
}

TEST(TimelineDirector, CuesRunOncePerPassAndTimeScaleHoldsGameTimeTimelines) {
    Runtime rt;
    auto& d = rt.CreateObject("intro").AddComponent<TimelineDirector>();
    d.duration = 1.0f;
    std::vector<float> fired;
    d.AddCue(0.0f, [&] { fired.push_back(0); });
    // Falls between two frames, at 0.25 and 0.375, so it must fire when passed, not when hit
    // exactly.
    d.AddCue(0.35f, [&] { fired.push_back(0.35f); });
    d.AddCue(1.0f, [&] { fired.push_back(1); });
    auto& real = rt.CreateObject("real").AddComponent<TimelineDirector>();
    real.duration = 10;
    real.unscaledTime = true;
    rt.Frame(kFrame);
    // At scale 0 the game clock stands still: d stays at 0.125, while the unscaled director goes
    // on to 0.25.
    rt.SetTimeScale(0);
    rt.Frame(kFrame);
    EXPECT_FLOAT_EQ(d.time(), 0.125f);
    EXPECT_FLOAT_EQ(real.time(), 0.25f);
    rt.SetTimeScale(1);
    // Seven of these frames finish the second; the other five show that no cue repeats after the
    // stop. The cue at 1.0 must still fire although the timeline ends there.
    for (int i = 0; i < 12; ++i)
        rt.Frame(kFrame);
    EXPECT_EQ(fired, (std::vector<float>{0, 0.35f, 1}));
    EXPECT_FALSE(d.playing());
}
