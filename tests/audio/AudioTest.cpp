/*
 * Checks audio clips, the play position that sources keep, and the sound that comes out. The
 * timing tests mostly run the system silent, where a source's clock must advance by frame time and
 * pitch with no device. The loopback tests render the mix into a buffer and measure its pitch and
 * loudness, and are skipped where OpenAL lacks that extension. In those tests a frame has to run
 * after each change and before rendering, since the device picks up the sources' state at the end
 * of a frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"

using namespace Skerrow;
using namespace Skerrow::Audio;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A sine with peak 0.5, well inside the range where samples are clamped. With a whole number of
// hertz and one second, the clip holds whole periods, so a loop joins without a jump that would
// disturb the crossing count.
std::shared_ptr<AudioClip> Tone(float hz, float seconds, int rate = 48000) {
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.5f * std::sin(2.0f * Math::PI * hz * static_cast<float>(i) / static_cast<float>(rate));
    return AudioClip::Create("tone", s, rate);
}

// The fields are set after the component is added. That is early enough because a source starts
// playing in its first frame, so call this before running one.
AudioSource& MakeSource(Runtime& rt, std::shared_ptr<AudioClip> clip, bool loop, float pitch) {
    auto& go = rt.CreateObject("sound");
    auto& src = go.AddComponent<AudioSource>();
    src.clip = std::move(clip);
    src.loop = loop;
    src.pitch = pitch;
    return src;
}

void RunFrames(Runtime& rt, int n) {
    for (int i = 0; i < n; ++i)
        rt.Frame(kFrame);
}

// Rising zero crossings of one channel per second.
float MeasureHz(const std::vector<float>& stereo, int channel, int rate) {
    // The samples are interleaved, two floats per frame. A sine rises through zero once per
    // period: 220 crossings in 24000 frames at 48000 Hz give 220 * 48000 / 24000 = 440 Hz.
    int crossings = 0;
    const size_t frames = stereo.size() / 2;
    // Starts at 1 because each frame is compared with the one before it.
    for (size_t i = 1; i < frames; ++i)
        if (stereo[(i - 1) * 2 + channel] < 0 && stereo[i * 2 + channel] >= 0) ++crossings;
    return static_cast<float>(crossings) * static_cast<float>(rate) / static_cast<float>(frames);
}

// Takes every second sample from the given channel on, and divides by the frame count, not by the
// length of the whole buffer.
float Rms(const std::vector<float>& stereo, int channel) {
    double sum = 0;
    for (size_t i = channel; i < stereo.size(); i += 2)
        sum += stereo[i] * stereo[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(stereo.size() / 2)));
}

} // namespace

TEST(AudioClip, MadeFromSamplesWithItsLengthAndBadInputRefused) {
    const float samples[] = {0.0f, 0.5f, 2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()};
    auto clip = AudioClip::Create("c", samples, 8000);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 5);
    // The length is the sample count over the rate: 5 / 8000 = 0.000625 s.
    EXPECT_FLOAT_EQ(clip->length(), 5.0f / 8000.0f);
    EXPECT_EQ(clip->data()[1], 16384); // 0.5 * 32767 rounded
    EXPECT_EQ(clip->data()[2], 32767); // clamped
    // Clamped to -1 before scaling, so the lowest value is -32767 and the range is symmetric.
    EXPECT_EQ(clip->data()[3], -32767);
    EXPECT_EQ(clip->data()[4], 0); // not a number

    Log::Clear();
    EXPECT_EQ(AudioClip::Create("empty", {}, 8000), nullptr);
    EXPECT_EQ(AudioClip::Create("slow", samples, 100), nullptr);
    EXPECT_EQ(AudioClip::Create("fast", samples, 10'000'000), nullptr);
    // Each of the three refusals logs exactly one line besides returning null.
    EXPECT_EQ(Log::Entries().size(), 3u);
}

TEST(AudioClip, DeferredSamplesAreMadeOnFirstUseNotForTimeKeeping) {
    int made = 0;
    // The sample count is promised up front, so the length, 8000 / 8000 = 1 s, is known without
    // calling the maker.
    auto clip = AudioClip::Deferred("later", 8000, 8000, [&made] {
        ++made;
        return std::vector<float>(8000, 0.5f);
    });
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->length(), 1.0f);
    {
        Runtime rt;
        rt.System<AudioSystem>().SetSilent();
        auto& src = MakeSource(rt, clip, true, 1.0f);
        RunFrames(rt, 90); // a second and a half: wraps round the one-second loop
        EXPECT_NEAR(src.time(), 0.5f, 0.02f);
    }
    // Checked after the runtime is gone, so its shutdown must not ask for the samples either.
    EXPECT_EQ(made, 0); // a silent run plays it without its samples
    EXPECT_FALSE(clip->IsSynthesised());
    // Asking for the data runs the maker. The second call below reuses the result, which is why
    // the count ends at 1.
    EXPECT_EQ(clip->data()[7999], 16384);
    EXPECT_EQ(clip->data().size(), 8000u);
    EXPECT_EQ(made, 1);

    // A maker that gets the length wrong is cut to the promised length, with an error.
    Log::Clear();
    // 60 samples arrive where 100 were promised: the clip still has 100, and the last one is
    // silent.
    auto shortClip = AudioClip::Deferred("short", 100, 8000, [] { return std::vector<float>(60, 1.0f); });
    EXPECT_EQ(shortClip->data().size(), 100u);
    EXPECT_EQ(shortClip->data()[99], 0);
    EXPECT_EQ(Log::Entries().size(), 1u);
    EXPECT_EQ(AudioClip::Deferred("none", 0, 8000, [] { return std::vector<float>(); }), nullptr);
}

TEST(AudioLoopback, DeferredClipIsMadeWhenTheDeviceFirstPlaysIt) {
    constexpr int kRate = 48000;
    Runtime rt;
    auto& audio = rt.System<AudioSystem>();
    if (!audio.OpenLoopback(kRate)) GTEST_SKIP() << "OpenAL without the loopback extension";
    auto tone = Tone(440, 1.0f, kRate);
    // The maker holds tone by reference, so tone has to live until the clip is first played.
    // Dividing by 32767 undoes the scaling to 16 bits.
    auto clip = AudioClip::Deferred("tone later", tone->samples(), kRate, [&tone] {
        std::vector<float> s;
        for (int16_t v : tone->data())
            s.push_back(static_cast<float>(v) / 32767.0f);
        return s;
    });
    MakeSource(rt, clip, true, 1.0f);
    rt.Frame(kFrame);
    EXPECT_TRUE(clip->IsSynthesised());
    // Two floats for each of the 24000 frames, half a second. RenderLoopback is given the count in
    // frames, not in floats.
    std::vector<float> out(2 * kRate / 2);
    audio.RenderLoopback(out.data(), kRate / 2);
    // Over half a second one crossing more or less shifts the result by 2 Hz, which the tolerance
    // of 3 allows.
    EXPECT_NEAR(MeasureHz(out, 0, kRate), 440.0f, 3.0f);
}

TEST(AudioSource, KeepsTimeWithoutADevice) {
    Runtime rt;
    rt.System<AudioSystem>().SetSilent();
    // The pitch multiplies the speed of the clock: 0.4 s of frames moves this source 0.6 s, or
    // 4800 samples at 8000 Hz. At pitch 0 the third source stays at the start.
    auto& looping = MakeSource(rt, Tone(440, 1.0f, 8000), true, 1.5f);
    auto& once = MakeSource(rt, Tone(440, 1.0f, 8000), false, 1.0f);
    auto& held = MakeSource(rt, Tone(440, 1.0f, 8000), true, 0.0f);
    EXPECT_FALSE(looping.isPlaying()); // plays on awake, from its first frame on
    RunFrames(rt, 24);                 // 0.4 s
    EXPECT_TRUE(looping.isPlaying());
    EXPECT_NEAR(looping.time(), 0.6f, 1e-3f);
    EXPECT_NEAR(looping.timeSamples(), 4800, 2);
    EXPECT_NEAR(once.time(), 0.4f, 1e-3f);
    EXPECT_EQ(held.time(), 0.0f);
    RunFrames(rt, 40);                        // 1.0667 s in all
    EXPECT_NEAR(looping.time(), 0.6f, 1e-3f); // 1.6 s wrapped
    EXPECT_TRUE(looping.isPlaying());
    EXPECT_FALSE(once.isPlaying()); // ran off the end and rewound
    EXPECT_EQ(once.time(), 0.0f);

    // The ten paused frames add nothing. After UnPause, six frames at pitch 1.5 add 0.15 s to the
    // 0.6 s.
    looping.Pause();
    RunFrames(rt, 10);
    EXPECT_NEAR(looping.time(), 0.6f, 1e-3f);
    looping.UnPause();
    RunFrames(rt, 6);
    EXPECT_NEAR(looping.time(), 0.75f, 1e-3f);
    // Unlike Pause, Stop goes back to the beginning.
    looping.Stop();
    EXPECT_EQ(looping.time(), 0.0f);
    EXPECT_EQ(rt.System<AudioSystem>().mode(), AudioSystem::Mode::Silent);
}

TEST(AudioSource, SettingTheTimeWrapsOrClamps) {
    Runtime rt;
    rt.System<AudioSystem>().SetSilent();
    auto& src = MakeSource(rt, Tone(100, 1.0f, 8000), true, 1.0f);
    struct Case {
        bool loop;
        float set, expect;
    } cases[] = {{true, 0.25f, 0.25f},
                 {true, 2.25f, 0.25f},
                 {true, -0.25f, 0.75f},
                 {true, 1.0f, 0.0f},
                 {false, 1.5f, 1.0f},
                 {false, -1.0f, 0.0f},
                 {true, std::numeric_limits<float>::infinity(), 0.0f}};
    // A looping source wraps: 2.25 becomes 0.25, -0.25 becomes 0.75, and exactly the clip's length
    // becomes 0. Without the loop the time is held between 0 and the length, the end included.
    // Infinity gives 0.
    for (const auto& c : cases) {
        src.loop = c.loop;
        // The loop flag has to be set first, since it decides between wrapping and clamping.
        src.SetTime(c.set);
        EXPECT_NEAR(src.time(), c.expect, 1e-5f) << c.set << (c.loop ? " looping" : "");
    }
    // Without a clip there is no length to place the time in, so it reads 0.
    src.clip = nullptr;
    src.SetTime(0.5f);
    EXPECT_EQ(src.time(), 0.0f);
}

TEST(AudioSource, DisablingStopsAndDestroyingUnregisters) {
    Runtime rt;
    rt.System<AudioSystem>().SetSilent();
    auto& src = MakeSource(rt, Tone(100, 1.0f, 8000), true, 1.0f);
    RunFrames(rt, 6);
    src.SetEnabled(false);
    EXPECT_FALSE(src.isPlaying());
    // Enabling again starts the sound at once, whereas a new source waits for its first frame.
    src.SetEnabled(true); // plays on awake again
    EXPECT_TRUE(src.isPlaying());
    rt.Destroy(src.gameObject());
    RunFrames(rt, 2); // the system must not touch the destroyed source
}

TEST(AudioSource, DefaultDeviceOrNoneKeepsTheSameTime) {
    // With ALSOFT_DRIVERS=null OpenAL opens a device that plays nowhere; without it on a machine
    // with no sound card no device opens. Either way the game's clock of the sound is the same.
    Runtime rt;
    // Neither SetSilent nor OpenLoopback is called here, so the system picks its own mode, and
    // both outcomes must give the same 0.6 s.
    auto& src = MakeSource(rt, Tone(440, 1.0f), true, 1.5f);
    RunFrames(rt, 24);
    const auto mode = rt.System<AudioSystem>().mode();
    EXPECT_TRUE(mode == AudioSystem::Mode::Device || mode == AudioSystem::Mode::Silent);
    EXPECT_NEAR(src.time(), 0.6f, 1e-3f);
}

TEST(AudioLoopback, PitchLoopVolumeAndStopAreHeard) {
    constexpr int kRate = 48000;
    Runtime rt;
    auto& audio = rt.System<AudioSystem>();
    if (!audio.OpenLoopback(kRate)) GTEST_SKIP() << "OpenAL without the loopback extension";
    auto& src = MakeSource(rt, Tone(440, 1.0f, kRate), true, 1.5f);
    rt.Frame(kFrame); // the device picks the source up after the frame's updates

    std::vector<float> out(2 * 2 * kRate); // two seconds: the loop must carry on past the clip's end
    audio.RenderLoopback(out.data(), 2 * kRate);
    // 440 Hz at pitch 1.5 is heard as 660 Hz. Two seconds play the clip three times over; had it
    // ended after one pass, the same count would give only about 220 Hz.
    EXPECT_NEAR(MeasureHz(out, 0, kRate), 660.0f, 3.0f);
    EXPECT_GT(Rms(out, 0), 0.05f);

    src.volume = 0;
    rt.Frame(kFrame);
    std::vector<float> quiet(2 * 4800);
    // The second call writes over the first in the same buffer, so only the later tenth of a
    // second is measured.
    audio.RenderLoopback(quiet.data(), 4800);
    audio.RenderLoopback(quiet.data(), 4800); // past the device's gain ramp
    EXPECT_LT(Rms(quiet, 0), 1e-3f);

    // The volume goes back up first, so that the silence measured next can only come from Stop.
    src.volume = 1;
    src.Stop();
    rt.Frame(kFrame);
    audio.RenderLoopback(quiet.data(), 4800);
    audio.RenderLoopback(quiet.data(), 4800);
    EXPECT_LT(Rms(quiet, 0), 1e-3f);
}

TEST(AudioLoopback, PositionalSourceOnTheRightIsLouderOnTheRight) {
    constexpr int kRate = 48000;
    Runtime rt;
    auto& audio = rt.System<AudioSystem>();
    if (!audio.OpenLoopback(kRate)) GTEST_SKIP() << "OpenAL without the loopback extension";
    auto& ears = rt.CreateObject("camera");
    ears.AddComponent<AudioListener>();
    ears.transform().SetPosition({10, 0, 10});
    ears.transform().SetEulerAngles({0, 90, 0}); // facing +x
    auto& src = MakeSource(rt, Tone(300, 1.0f, kRate), true, 1.0f);
    // Full spatial blend makes the position count. The right channel is index 1 and must be more
    // than twice as loud as the left.
    src.spatialBlend = 1;
    src.transform().SetPosition({10, 0, 0}); // 10 m along -z: on the right of a listener facing +x
    rt.Frame(kFrame);
    std::vector<float> out(2 * 9600);
    audio.RenderLoopback(out.data(), 9600);
    audio.RenderLoopback(out.data(), 9600);
    EXPECT_GT(Rms(out, 1), 2.0f * Rms(out, 0));
}
