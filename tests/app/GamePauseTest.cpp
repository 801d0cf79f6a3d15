/*
 * Plays looping tones through an OpenAL loopback device, which renders into memory, and measures
 * the loudness before, during and after a pause. The same GamePause object has to make both calls,
 * since it keeps what Resume gives back. Frames move game time and audio rendering moves the
 * sound, so the test steps both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/GamePause.h"
#include "platform/audio/Audio.h"
#include "platform/core/Runtime.h"

using namespace Skerrow;
using namespace Skerrow::Audio;

namespace {

constexpr int kRate = 48000;

// Measures the left channel, taking every second sample of the interleaved pairs. The divisor is
// the number of pairs, so the buffer must hold at least one.
float Rms(const std::vector<float>& stereo) {
    double sum = 0;
    for (size_t i = 0; i < stereo.size(); i += 2)
        sum += stereo[i] * stereo[i];
    return static_cast<float>(std::sqrt(sum / (stereo.size() / 2.0)));
}

} // namespace

// Paused, game time stands still and what was playing goes quiet, holding its place; resumed, the
// time scale comes back as it was and the sounds go on. A source gone meanwhile is not missed.
TEST(GamePause, StopsGameTimeAndSoundAndGivesBothBack) {
    Runtime rt;
    auto& audio = rt.System<AudioSystem>();
    if (!audio.OpenLoopback(kRate)) GTEST_SKIP() << "OpenAL without the loopback extension";
    // One second of a 440 Hz tone holds 440 whole periods, so it loops without a jump.
    std::vector<float> tone(kRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / kRate);
    auto clip = AudioClip::Create("tone", tone, kRate);
    auto sound = [&rt, &clip](const char* name) -> AudioSource& {
        auto& s = rt.CreateObject(name).AddComponent<AudioSource>();
        s.clip = clip;
        s.loop = true;
        return s;
    };
    AudioSource& engine = sound("engine");
    AudioSource& gone = sound("gone");
    // A scale other than 1 shows that Resume restores the earlier value instead of setting normal
    // speed.
    rt.SetTimeScale(0.5f);
    rt.Frame(1.0f / 60);
    std::vector<float> out(2 * 4800);
    audio.RenderLoopback(out.data(), 4800);
    // The sound must be audible first, or the silence measured later would prove nothing.
    ASSERT_GT(Rms(out), 0.05f);

    App::GamePause pause;
    pause.Pause(rt);
    EXPECT_TRUE(pause.paused());
    const float gameTime = rt.time(), soundAt = engine.time();
    for (int i = 0; i < 10; ++i)
        rt.Frame(1.0f / 60);
    EXPECT_EQ(rt.time(), gameTime);
    EXPECT_NEAR(engine.time(), soundAt, 1e-4f) << "a paused sound moved on";
    audio.RenderLoopback(out.data(), 4800);
    audio.RenderLoopback(out.data(), 4800); // past the device's ramp
    EXPECT_LT(Rms(out), 1e-3f) << "the sound went on while paused";

    // Destroyed during the pause, so Resume has to cope with a source that it may have paused and
    // that no longer exists.
    rt.Destroy(gone.gameObject());
    rt.Frame(1.0f / 60);
    pause.Resume(rt);
    EXPECT_FALSE(pause.paused());
    EXPECT_EQ(rt.timeScale(), 0.5f);
    rt.Frame(1.0f / 60);
    EXPECT_GT(rt.time(), gameTime);
    audio.RenderLoopback(out.data(), 4800);
    EXPECT_GT(Rms(out), 0.05f) << "the sound did not come back";
}
