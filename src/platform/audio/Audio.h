#pragma once
// platform/audio: sound sources, clips and the listener.
//
// Offers: AudioClip, a mono clip made from samples the game synthesises; AudioSource, a component
// that plays a clip with loop, pitch, volume, playback position (`time`), play, pause and stop,
// positional when its spatial blend is above 0; AudioListener, the ears (usually on the camera);
// AudioSystem, which opens the sound device and mixes.
// Hides: OpenAL Soft (device, context, buffers, sources, its right-handed axes).
//
// Time keeping is the engine's own, not the device's: a playing source's `time` advances by the
// frame's unscaled delta time times its pitch, wraps when looping and stops at the end otherwise.
// So sources keep the same time with a real device, with OpenAL's null device, in loopback or
// with no device at all (silent mode: no device could be opened, or SetSilent was called first),
// and a run with a fixed frame time is deterministic. The device merely follows: it is told the
// position whenever a source starts or is moved.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

namespace Skerrow::Audio {

namespace detail {
struct Device;
}

/// A mono clip of 16-bit samples. Immutable once made.
class AudioClip {
public:
    /// From float samples in -1..1 (values outside are clamped, non-finite ones become 0). An
    /// empty sample list or a frequency outside 8000..192000 Hz gives null and a logged error.
    static std::shared_ptr<AudioClip> Create(std::string name, std::span<const float> samples, int frequency);
    /// A clip of `samples` samples whose data `make` synthesises on first use (the device's
    /// upload, or data()), so a silent run never pays for it; its length is known now, so sources
    /// keep time either way. `make` must give exactly `samples` values: fewer are padded with
    /// silence, more are cut, with a logged error. Bad sizes give null as Create does.
    static std::shared_ptr<AudioClip> Deferred(std::string name, int samples, int frequency,
                                               std::function<std::vector<float>()> make);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    int frequency() const { return frequency_; } // samples per second
    int samples() const { return samples_; }
    int channels() const { return 1; }
    float length() const { return static_cast<float>(samples_) / static_cast<float>(frequency_); }
    std::span<const int16_t> data() const {
        if (pending_) Synthesise();
        return data_;
    }
    /// False until a deferred clip's samples have been made (always true for other clips).
    bool IsSynthesised() const { return !pending_; }

private:
    friend struct detail::Device;
    AudioClip() = default;
    void Synthesise() const;
    std::string name_;
    int frequency_ = 0;
    int samples_ = 0;
    mutable std::vector<int16_t> data_; // made on first use for a deferred clip
    mutable std::function<std::vector<float>()> pending_;
    unsigned buffer_ = 0;                  // device buffer, uploaded on first play
    std::weak_ptr<detail::Device> device_; // the device that holds buffer_
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = true; // starts playing before its first frame and when re-enabled (with a clip)
    float volume = 1.0f;     // 0..1
    float pitch = 1.0f;      // playback rate; 1 = as recorded, 2 = an octave up; <= 0 holds time
    float spatialBlend = 0;  // 0: plain stereo sound; above 0: placed at the object's position
    float minDistance = 5;   // metres within which a positional source is at full volume
    float maxDistance = 500; // metres beyond which it fades no further

    void Play();  // from the current time (0 after a stop)
    void Stop();  // and rewind
    void Pause(); // keep the position
    void UnPause();
    bool isPlaying() const { return playing_; }

    /// Playback position in seconds, 0..clip length. Setting it wraps into the clip when looping
    /// and clamps otherwise; without a clip it stays 0.
    float time() const { return time_; }
    void SetTime(float seconds);
    int timeSamples() const;

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    bool started_ = false;
    void Advance(float dt);
    float time_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    bool registered_ = false;
    bool restart_ = false;                // the device must (re)start from time_
    unsigned source_ = 0;                 // device source, when there is a device
    std::shared_ptr<AudioClip> attached_; // the clip whose buffer the device source holds
};

/// Where the sound is heard from. One is used: the most recently enabled.
class AudioListener : public Component {
public:
    float volume = 1.0f;
    void OnEnable() override;
    void OnDisable() override;
};

class AudioSystem : public RuntimeSystem {
public:
    enum class Mode { Unopened, Silent, Device, Loopback };

    explicit AudioSystem(Runtime& rt);
    ~AudioSystem() override;

    /// Opens the default device (done on first use otherwise). Falls back to silent, logging
    /// once, when none can be opened. Returns whether a device is open.
    bool Open();
    /// Run without a device from now on (headless runs). Keeps time as usual.
    void SetSilent();
    /// Opens a loopback device that mixes only when asked (stereo float), for tests and capture.
    bool OpenLoopback(int frequency);
    /// Mixes `frames` stereo frames into `out` (2 * frames floats); zeros when not in loopback.
    void RenderLoopback(float* out, int frames);
    Mode mode() const { return mode_; }

    void AfterLateUpdate() override;
    void Shutdown() override;

private:
    friend class AudioSource;
    friend class AudioListener;
    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    void EnsureOpen();
    void Sync(AudioSource& s);
    void Release(AudioSource& s);
    Runtime& rt_;
    Mode mode_ = Mode::Unopened;
    std::shared_ptr<detail::Device> device_;
    std::vector<AudioSource*> sources_;
    AudioListener* listener_ = nullptr;
};

} // namespace Skerrow::Audio
