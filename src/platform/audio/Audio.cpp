/*
 * Keeps playback time on the CPU and makes OpenAL voices follow it. Play, Stop, Pause and SetTime
 * change only fields of the source; once a frame AfterLateUpdate moves the clocks, opens a device
 * if something plays, and lets Sync pass the fields on to the voices. The system owns the device,
 * while clips refer to it weakly and upload their samples again when it has changed. Voices and
 * buffers belong to one device, so they are released before it goes and its context is made
 * current before they are touched.
 */
#include "platform/audio/Audio.h"

#include <al.h>
#include <alc.h>
#include <alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "platform/core/Log.h"

namespace Skerrow::Audio {

// ---- the device -----------------------------------------------------------------------------------

namespace detail {

// Must be owned by a shared_ptr, because Buffer hands clips a weak reference to this object.
struct Device : std::enable_shared_from_this<Device> {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr; // loopback only

    ~Device() {
        // A context must not be current while it is destroyed, and the device can close only after
        // its context is gone. The null checks let a half-opened device be dropped too.
        if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }
    void MakeCurrent() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }
    /// The clip's buffer on this device, uploaded on first use.
    ALuint Buffer(AudioClip& clip) {
        auto self = shared_from_this();
        // A buffer id means something only on the device that made it. Once that device is gone
        // the lock gives null, so the clip is uploaded again here.
        if (clip.buffer_ && clip.device_.lock() == self) return clip.buffer_;
        MakeCurrent();
        ALuint b = 0;
        alGenBuffers(1, &b);
        const std::span<const int16_t> pcm = clip.data();
        alBufferData(b, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size_bytes()),
                     clip.frequency_);
        // Covers both the generation and the upload. The returned 0 is OpenAL's "no buffer", so
        // the caller can attach it without harm.
        if (alGetError() != AL_NO_ERROR) {
            Log::Warning("Audio: could not upload clip '" + clip.name_ + "'");
            if (b) alDeleteBuffers(1, &b);
            return 0;
        }
        clip.buffer_ = b;
        clip.device_ = self;
        return b;
    }
};

} // namespace detail

namespace {
// Game axes are left-handed with +z forward; OpenAL's are right-handed with -z forward.
void ToAl(const Vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // Serves positions and directions alike: (1, 2, 3) becomes (1, 2, -3).
    out[2] = -v.z;
}
AudioSystem* SystemOf(const Component& c) {
    return &c.gameObject().runtime().System<AudioSystem>();
}
} // namespace

// ---- AudioClip ------------------------------------------------------------------------------------

namespace {
std::vector<int16_t> ToPcm16(std::span<const float> samples) {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // The finite test has to come first, since clamp lets NaN through and lround has no
        // defined result for it.
        const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends in range: -1 gives -32767, and 0.5 gives 16383.5, which
        // rounds to 16384.
        out[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    return out;
}
} // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::span<const float> samples,
                                             int frequency) {
    if (samples.empty() || frequency < 8000 || frequency > 192000) {
        Log::Error("Audio: clip '" + name + "' needs samples and a frequency of 8000 to 192000 Hz");
        return nullptr;
    }
    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->frequency_ = frequency;
    clip->samples_ = static_cast<int>(samples.size());
    clip->data_ = ToPcm16(samples);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Deferred(std::string name, int samples, int frequency,
                                               std::function<std::vector<float>()> make) {
    if (samples <= 0 || frequency < 8000 || frequency > 192000 || !make) {
        Log::Error("Audio: clip '" + name + "' needs samples and a frequency of 8000 to 192000 Hz");
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->frequency_ = frequency;
    clip->samples_ = samples;
    clip->pending_ = std::move(make);
    return clip;
}

void AudioClip::Synthesise() const {
    // Emptied before the call, so the generator runs once and its captures are freed when this
    // returns.
    const auto make = std::exchange(pending_, nullptr);
    std::vector<float> made = make();
    if (static_cast<int>(made.size()) != samples_) {
        Log::Error("Audio: clip '" + name_ + "' was made with " + std::to_string(made.size()) +
                   " samples instead of " + std::to_string(samples_));
        // Sources already keep time by the promised count, so the data is fitted to it: 90 values
        // for a clip of 100 get ten zeros.
        made.resize(static_cast<size_t>(samples_), 0.0f);
    }
    data_ = ToPcm16(made);
}

AudioClip::~AudioClip() {
    // If the device has gone, its buffers went with it and there is nothing to delete.
    if (auto d = device_.lock(); d && buffer_) {
        d->MakeCurrent();
        alDeleteBuffers(1, &buffer_);
    }
}

// ---- AudioSource ----------------------------------------------------------------------------------

void AudioSource::Play() {
    if (!clip) return;
    if (!registered_) SystemOf(*this)->Register(this);
    playing_ = true;
    paused_ = false;
    // Only a request: the voice starts at time_ in the next Sync. time_ is left alone, so playing
    // a paused source resumes it.
    restart_ = true;
}

// The voice falls silent at the next Sync, which sees playing_ cleared; it is kept for a later
// Play.
void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
    restart_ = false;
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
    if (playing_ && paused_) {
        paused_ = false;
        // Puts the voice back at the engine's time_ instead of wherever the device halted.
        restart_ = true;
    }
}

void AudioSource::SetTime(float seconds) {
    if (!clip || !std::isfinite(seconds)) {
        time_ = 0;
        return;
    }
    const float len = clip->length();
    if (loop) {
        // fmod keeps the sign of its input: with a 2 s clip, -0.5 stays -0.5 and the next line
        // makes it 1.5.
        time_ = std::fmod(seconds, len);
        if (time_ < 0) time_ += len;
    } else {
        time_ = std::clamp(seconds, 0.0f, len);
    }
    // Adding the length to a tiny negative remainder can round up to the length itself, which a
    // loop must count as 0.
    if (time_ >= len) time_ = loop ? 0.0f : len;
    restart_ = playing_;
}

int AudioSource::timeSamples() const {
    // The cap also holds when clip has been replaced by a shorter one while time_ stayed.
    return clip ? std::min(static_cast<int>(time_ * static_cast<float>(clip->frequency())), clip->samples())
                : 0;
}

void AudioSource::Advance(float dt) {
    // The negated comparisons also turn away NaN, which would otherwise stick in time_.
    if (!playing_ || paused_ || !clip || !(pitch > 0) || !(dt > 0)) return;
    const float len = clip->length();
    time_ += dt * pitch;
    if (time_ < len) return;
    if (loop) {
        // fmod copes with a step longer than the whole clip. With a 2 s loop at 1.9, a dt of 0.1
        // at pitch 2 gives 2.1, which wraps to 0.1.
        time_ = std::fmod(time_, len);
    } else {
        playing_ = false;
        time_ = 0;
    }
}

void AudioSource::OnEnable() {
    SystemOf(*this)->Register(this);
    // The first time waits for Start, so a template can set the clip after adding the source.
    if (started_ && playOnAwake && clip) Play();
}

void AudioSource::Start() {
    started_ = true;
    // A source that was played, or played and then paused, before Start keeps its state.
    if (playOnAwake && clip && !playing_) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    // The system holds raw pointers, so a source must leave the list before it dies. After
    // Shutdown the flag is already clear.
    if (registered_) SystemOf(*this)->Unregister(this);
}

// ---- AudioListener --------------------------------------------------------------------------------

void AudioListener::OnEnable() {
    SystemOf(*this)->listener_ = this;
}

void AudioListener::OnDisable() {
    AudioSystem* sys = SystemOf(*this);
    // With A enabled and then B, disabling A leaves B in use. Disabling B leaves no listener until
    // one is enabled again, and the device keeps the last values it was given.
    if (sys->listener_ == this) sys->listener_ = nullptr;
}

// ---- AudioSystem ----------------------------------------------------------------------------------

AudioSystem::AudioSystem(Runtime& rt) : rt_(rt) {}

AudioSystem::~AudioSystem() {
    Shutdown();
}

bool AudioSystem::Open() {
    if (mode_ == Mode::Device || mode_ == Mode::Loopback) return true;
    auto d = std::make_shared<detail::Device>();
    d->device = alcOpenDevice(nullptr);
    if (d->device) d->context = alcCreateContext(d->device, nullptr);
    // Catches a failed device and a failed context alike; dropping d closes whatever was opened.
    if (!d->context) {
        Log::Info("Audio: no sound device could be opened; running silent");
        // Leaving Unopened stops EnsureOpen from trying again every frame. An explicit Open still
        // tries.
        mode_ = Mode::Silent;
        return false;
    }
    d->MakeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    device_ = std::move(d);
    mode_ = Mode::Device;
    return true;
}

void AudioSystem::SetSilent() {
    // Voices can be deleted only while device_ is set, so this comes before the reset.
    for (AudioSource* s : sources_)
        Release(*s);
    device_.reset();
    mode_ = Mode::Silent;
}

bool AudioSystem::OpenLoopback(int frequency) {
    // Closes any earlier device first, so each failure below leaves the system silent.
    SetSilent();
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render) return false;
    auto d = std::make_shared<detail::Device>();
    d->device = open(nullptr);
    if (!d->device) return false;
    // Pairs of name and value, ended by 0. Stereo and float fix the layout that RenderLoopback's
    // buffer must have.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_FLOAT_SOFT,
                            ALC_FREQUENCY,
                            frequency,
                            0};
    d->context = alcCreateContext(d->device, attrs);
    if (!d->context) return false;
    d->render = render;
    d->MakeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    device_ = std::move(d);
    mode_ = Mode::Loopback;
    return true;
}

void AudioSystem::RenderLoopback(float* out, int frames) {
    if (frames <= 0) return;
    if (mode_ != Mode::Loopback || !device_) {
        // Two floats a frame: 512 frames clear 4096 bytes.
        std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
        return;
    }
    device_->MakeCurrent();
    device_->render(device_->device, out, frames);
}

void AudioSystem::Register(AudioSource* s) {
    if (s->registered_) return;
    sources_.push_back(s);
    s->registered_ = true;
}

void AudioSystem::Unregister(AudioSource* s) {
    Release(*s);
    std::erase(sources_, s);
    s->registered_ = false;
}

void AudioSystem::EnsureOpen() {
    if (mode_ == Mode::Unopened) Open();
}

void AudioSystem::Release(AudioSource& s) {
    if (s.source_ && device_) {
        device_->MakeCurrent();
        alSourceStop(s.source_);
        // OpenAL refuses to delete a buffer that a source still holds, so it is detached first.
        alSourcei(s.source_, AL_BUFFER, 0);
        alDeleteSources(1, &s.source_);
    }
    s.source_ = 0;
    // Comes last because this may be the final reference to the clip, whose destructor deletes the
    // buffer.
    s.attached_.reset();
}

void AudioSystem::Sync(AudioSource& s) {
    if (!device_) return;
    const bool wantSound = s.playing_ && s.clip;
    // A source takes up no voice until it first has something to play.
    if (!wantSound && !s.source_) return;
    device_->MakeCurrent();
    if (!s.source_) {
        alGenSources(1, &s.source_);
        if (alGetError() != AL_NO_ERROR) {
            s.source_ = 0; // out of device voices: this one stays silent but keeps time
            return;
        }
        s.restart_ = true;
    }
    const ALuint src = s.source_;
    if (!wantSound) {
        alSourceStop(src);
        return;
    }
    // attached_ keeps the old clip, and so its buffer, alive until the voice has let go of it.
    // After a failed upload it is null, so the next Sync tries again.
    if (s.attached_ != s.clip) {
        alSourceStop(src);
        const ALuint b = device_->Buffer(*s.clip);
        alSourcei(src, AL_BUFFER, static_cast<ALint>(b));
        s.attached_ = b ? s.clip : nullptr;
        s.restart_ = true;
    }
    alSourcef(src, AL_PITCH, std::clamp(s.pitch, 1.0f / 64.0f, 8.0f));
    alSourcef(src, AL_GAIN, std::clamp(s.volume, 0.0f, 1.0f));
    alSourcei(src, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    float pos[3] = {0, 0, 0};
    const bool positional = s.spatialBlend > 0;
    if (positional) ToAl(s.transform().position(), pos);
    // A sound that is not positional sits at zero relative to the listener, so it moves with the
    // ears and is not weakened by distance.
    alSourcei(src, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
    alSourcefv(src, AL_POSITION, pos);
    // Under the inverse model, with the default 5 m and rolloff, a source 10 m away plays at 5 /
    // 10, half its gain.
    alSourcef(src, AL_REFERENCE_DISTANCE, std::max(0.01f, s.minDistance));
    alSourcef(src, AL_MAX_DISTANCE, std::max(s.minDistance, s.maxDistance));
    // Returns with restart_ untouched, so a pending start is still carried out after UnPause.
    if (s.paused_) {
        alSourcePause(src);
        return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    // The second test revives a voice that ran out on the device while the engine's clock still
    // has it playing.
    if (s.restart_ || state != AL_PLAYING) {
        alSourceStop(src);
        alSourcef(src, AL_SEC_OFFSET, s.time_);
        alSourcePlay(src);
        s.restart_ = false;
    }
    alGetError(); // a rejected parameter must not leak into the next source's checks
}

void AudioSystem::AfterLateUpdate() {
    const float dt = rt_.unscaledDeltaTime();
    bool anyPlaying = false;
    for (AudioSource* s : sources_) {
        // Clocks move before any device check, so they run the same in silent mode.
        s->Advance(dt);
        anyPlaying |= s->playing_;
    }
    if (anyPlaying) EnsureOpen();
    if (!device_) return;
    device_->MakeCurrent();
    if (listener_) {
        const Transform& t = listener_->transform();
        // OpenAL takes the orientation as six floats, forward and then up.
        float pos[3], ori[6];
        ToAl(t.position(), pos);
        ToAl(t.forward(), ori);
        ToAl(t.up(), ori + 3);
        alListenerfv(AL_POSITION, pos);
        alListenerfv(AL_ORIENTATION, ori);
        alListenerf(AL_GAIN, std::clamp(listener_->volume, 0.0f, 1.0f));
    }
    // A disabled source that still holds a voice is synced as well, since that is what silences
    // it.
    for (AudioSource* s : sources_)
        if (s->isActiveAndEnabled() || s->source_) Sync(*s);
}

void AudioSystem::Shutdown() {
    for (AudioSource* s : sources_) {
        Release(*s);
        // Lets a later OnDestroy skip Unregister.
        s->registered_ = false;
    }
    sources_.clear();
    listener_ = nullptr;
    device_.reset();
    // A closed device counts as silent, so a late Play does not open a new one through EnsureOpen.
    if (mode_ != Mode::Unopened) mode_ = Mode::Silent;
}

} // namespace Skerrow::Audio
