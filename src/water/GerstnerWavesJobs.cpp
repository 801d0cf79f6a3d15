/*
 * Samples the wave surface at many points at once: each registered key owns a range of slots in
 * shared arrays, and a parallel job fills in the results. Init loads the waves, UpdateSamplePoints
 * copies points in, UpdateHeights starts the job, and GetData copies results out. The job works
 * directly on those arrays, so it is completed before points, slots or arrays change. GetData does
 * not wait for it; the caller must have it completed first, which UpdateSamplePoints or
 * CompleteJobs does. The static calls pass on to the current runtime's sampler, if there is one.
 */
#include "water/GerstnerWavesJobs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "water/Water.h"

namespace WaterSystem {

using Skerrow::Vec3;
using Skerrow::Jobs::NativeArray;

/// The sampler's state, one per runtime. It also gives a destroyed object's slots back: keys are
/// the instance ids of the sampling component or of its object, so nobody has to remember to
/// unregister.
class GerstnerWavesJobs::Sampler final : public Skerrow::RuntimeSystem {
public:
    explicit Sampler(Skerrow::Runtime&) {}
    ~Sampler() override { Cleanup(); }

    void OnObjectDestroyed(Skerrow::GameObject& go) override {
        Unregister(go.GetInstanceID());
        for (const auto& c : go.components())
            Unregister(c->GetInstanceID());
    }
    void Shutdown() override { Cleanup(); }

    void Init(std::span<const Data::Wave> waves);
    void UpdateSamplePoints(std::span<const Vec3> points, int key);
    void Unregister(int key);
    void GetData(int key, std::span<Vec3> outPosition, std::span<Vec3> outNormal) const;
    void UpdateHeights(float time);
    void CompleteJobs();
    void Cleanup();
    const SlotRange* Find(int key) const {
        auto it = registry.find(key);
        return it == registry.end() ? nullptr : &it->second;
    }

    // Cleanup does not clear this; whether the arrays still exist is asked with IsCreated.
    bool initialized = false;
    bool firstFrame = true;
    bool processing = false;
    int waveCount = 0;
    NativeArray<Data::Wave> waveData;
    NativeArray<Vec3> positions; // the sampled points, gathered from every key's copy
    // One past the highest slot in use, and so the job's range; it also counts the free gaps
    // below.
    int positionCount = 0;
    NativeArray<Vec3> wavePos;
    NativeArray<Vec3> waveNormal;
    Skerrow::Jobs::JobHandle handle;
    std::unordered_map<int, SlotRange> registry;
    std::vector<SlotRange> free; // released ranges below positionCount, sorted, merged
    NativeArray<Kernel::PreparedWave> prepared;
    HeightJob job; // the job in flight reads this record
    int skippedWaves = 0;
    long scheduled = 0;
};

namespace {
// The current runtime's sampler, made on first use; null without a runtime.
GerstnerWavesJobs::Sampler* Current() {
    Skerrow::Runtime* rt = Skerrow::Runtime::Current();
    return rt ? &rt->System<GerstnerWavesJobs::Sampler>() : nullptr;
}
// The same, but never made by a call that only reads or lets go.
GerstnerWavesJobs::Sampler* Existing() {
    Skerrow::Runtime* rt = Skerrow::Runtime::Current();
    return rt ? rt->FindSystem<GerstnerWavesJobs::Sampler>() : nullptr;
}
} // namespace

// Runs on the scheduling thread before the workers start, so they only read the constants. The
// storage needs one record per wave and must outlive the job.
void GerstnerWavesJobs::HeightJob::Prepare(Kernel::PreparedWave* storage) {
    Prepared = Kernel::Prepare(WaveData, static_cast<double>(Time), storage);
}

void GerstnerWavesJobs::HeightJob::Execute(int begin, int end) const {
    const int offset = OffsetLength[0], length = OffsetLength[1];
    begin = std::max(begin, offset);
    end = std::min({end, length - offset, static_cast<int>(Position.size()),
                    static_cast<int>(OutPosition.size()), static_cast<int>(OutNormal.size())});
    if (end <= begin) return;
    Kernel::Evaluate(Prepared, Position.data() + begin, OutPosition.data() + begin, OutNormal.data() + begin,
                     end - begin);
}

// ---- the sampler ---------------------------------------------------------------------------------

void GerstnerWavesJobs::Sampler::Init(std::span<const Data::Wave> waves) {
    Skerrow::Log::Info("Initializing Gerstner Waves Jobs");
    CompleteJobs();
    waveCount = static_cast<int>(waves.size());
    waveData = NativeArray<Data::Wave>(waves);
    positions = NativeArray<Vec3>(kCapacity);
    wavePos = NativeArray<Vec3>(kCapacity);
    waveNormal = NativeArray<Vec3>(kCapacity);
    prepared = NativeArray<Kernel::PreparedWave>(std::max(waveCount, 1));
    // The set does not change for the run, so degenerate waves are reported once, here.
    std::vector<Kernel::PreparedWave> probe(static_cast<size_t>(std::max(waveCount, 1)));
    Kernel::Prepare(waveData.AsSpan(), 0.0, probe.data(), &skippedWaves);
    if (skippedWaves > 0)
        Skerrow::Log::Warning(
            "Gerstner Waves Jobs: " + std::to_string(skippedWaves) +
            " wave(s) with zero amplitude or a wavelength that is not positive are left out");
    initialized = true;
}

void GerstnerWavesJobs::Sampler::UpdateSamplePoints(std::span<const Vec3> points, int key) {
    CompleteJobs();
    // A known key keeps the range size of its first call: surplus points are cut off, and with
    // fewer points the remaining slots keep their old values.
    if (auto it = registry.find(key); it != registry.end()) {
        const SlotRange r = it->second;
        if (!positions.IsCreated()) return;
        const int n = std::min(r.end - r.first, static_cast<int>(points.size()));
        std::copy_n(points.data(), n, positions.data() + r.first);
        return;
    }
    // A new key only reserves its range in this call; its points are copied from the next call on.
    const int n = static_cast<int>(points.size());
    // A freed range first (first fit), so a run of many races does not use up the slots.
    for (auto it = free.begin(); it != free.end() && n > 0; ++it) {
        if (it->end - it->first < n) continue;
        const SlotRange r{it->first, it->first + n};
        // The key takes the front of the gap: 4 points from a gap of 10 to 20 get 10 to 14 and
        // leave 14 to 20.
        it->first += n;
        if (it->first == it->end) free.erase(it);
        registry.emplace(key, r);
        return;
    }
    // With no room left the key stays unknown, GetData leaves its outputs as they are, and the
    // next call tries again.
    if (positionCount + n < positions.Length()) {
        registry.emplace(key, SlotRange{positionCount, positionCount + n});
        positionCount += n;
    }
}

void GerstnerWavesJobs::Sampler::Unregister(int key) {
    auto it = registry.find(key);
    if (it == registry.end()) return;
    // Comes after the lookup, so letting go of an unknown key never waits for a job.
    CompleteJobs();
    const SlotRange r = it->second;
    registry.erase(it);
    if (r.end <= r.first) return;
    // Zeroed, so the next owner reads zeros until its first result, as a fresh slot does.
    for (NativeArray<Vec3>* b : {&positions, &wavePos, &waveNormal})
        if (b->IsCreated()) std::fill(b->data() + r.first, b->data() + r.end, Vec3{});
    // Merging with both neighbours keeps the list free of touching ranges. With 0 to 4 and 8 to 12
    // free, releasing 4 to 8 first gives 4 to 12, then 0 to 12; if positionCount was 12, it drops
    // to 0 and the list is empty.
    auto pos = std::lower_bound(free.begin(), free.end(), r,
                                [](const SlotRange& a, const SlotRange& b) { return a.first < b.first; });
    pos = free.insert(pos, r);
    if (pos + 1 != free.end() && pos->end == (pos + 1)->first) {
        pos->end = (pos + 1)->end;
        free.erase(pos + 1);
    }
    if (pos != free.begin() && (pos - 1)->end == pos->first) {
        (pos - 1)->end = pos->end;
        pos = free.erase(pos) - 1;
    }
    // A free range at the top shrinks the job's range instead.
    if (pos->end == positionCount) {
        // One step is enough: a free range directly below would already have been merged in.
        positionCount = pos->first;
        free.erase(pos);
    }
}

void GerstnerWavesJobs::Sampler::GetData(int key, std::span<Vec3> outPosition,
                                         std::span<Vec3> outNormal) const {
    auto it = registry.find(key);
    // An unknown key leaves both outputs untouched; otherwise the shorter of range and output
    // decides how much is copied.
    if (it == registry.end() || !wavePos.IsCreated()) return;
    const SlotRange r = it->second;
    const int count = r.end - r.first;
    std::copy_n(wavePos.data() + r.first, std::min(count, static_cast<int>(outPosition.size())),
                outPosition.data());
    if (!outNormal.empty())
        std::copy_n(waveNormal.data() + r.first, std::min(count, static_cast<int>(outNormal.size())),
                    outNormal.data());
}

void GerstnerWavesJobs::Sampler::UpdateHeights(float time) {
    // A job not yet completed blocks a new one, so a second call before CompleteJobs does nothing
    // and its time is dropped.
    if (processing) return;
    if (!positions.IsCreated()) return; // not initialised, or cleaned up at quit
    processing = true;
    job.WaveData = waveData.AsSpan();
    job.Position = positions.AsSpan();
    job.OutPosition = wavePos.AsSpan();
    job.OutNormal = waveNormal.AsSpan();
    job.Time = time;
    job.OffsetLength[0] = 0;
    job.OffsetLength[1] = positions.Length();
    job.Prepare(prepared.data());
    // The workers get a pointer to the member and not a copy, so job and prepared must stay
    // unchanged until the handle is complete; the processing flag keeps this method from refilling
    // them.
    const HeightJob* record = &job;
    handle = Skerrow::Jobs::ScheduleParallelFor(
        positionCount, kBatchSize, [record](int begin, int end) { record->Execute(begin, end); });
    ++scheduled;
    Skerrow::Jobs::ScheduleBatchedJobs();
    firstFrame = false;
}

void GerstnerWavesJobs::Sampler::CompleteJobs() {
    if (!firstFrame && processing) {
        handle.Complete();
        processing = false;
    }
}

void GerstnerWavesJobs::Sampler::Cleanup() {
    // The job holds spans into these arrays, so it must end before they are disposed. The registry
    // stays filled, which is why other methods test IsCreated.
    handle.Complete();
    processing = false;
    waveData.Dispose();
    positions.Dispose();
    wavePos.Dispose();
    waveNormal.Dispose();
    prepared.Dispose();
}

// ---- the static calls: the current runtime's sampler ---------------------------------------------

void GerstnerWavesJobs::Init() {
    Water* water = Water::Instance();
    if (!water) {
        Skerrow::Log::Warning("Gerstner Waves Jobs: no Water in the loaded scenes; sampling a flat sea");
        // The kernel gives an empty wave set zero displacement and the up normal, so sampling goes
        // on as usual.
        Init({});
        return;
    }
    Init(water->Waves());
}

void GerstnerWavesJobs::Init(std::span<const Data::Wave> waves) {
    if (Sampler* s = Current()) s->Init(waves);
}

bool GerstnerWavesJobs::Initialized() {
    const Sampler* s = Existing();
    return s && s->initialized;
}

void GerstnerWavesJobs::UpdateSamplePoints(std::span<const Vec3> points, int key) {
    if (Sampler* s = Current()) s->UpdateSamplePoints(points, key);
}

void GerstnerWavesJobs::Unregister(int key) {
    if (Sampler* s = Existing()) s->Unregister(key);
}

void GerstnerWavesJobs::GetData(int key, std::span<Vec3> outPosition, std::span<Vec3> outNormal) {
    if (const Sampler* s = Existing()) s->GetData(key, outPosition, outNormal);
}

void GerstnerWavesJobs::UpdateHeights() {
    Skerrow::Runtime* rt = Skerrow::Runtime::Current();
    UpdateHeights(rt ? rt->time() : 0.0f);
}

void GerstnerWavesJobs::UpdateHeights(float time) {
    if (Sampler* s = Existing()) s->UpdateHeights(time);
}

void GerstnerWavesJobs::CompleteJobs() {
    if (Sampler* s = Existing()) s->CompleteJobs();
}

void GerstnerWavesJobs::Cleanup() {
    if (Sampler* s = Existing()) s->Cleanup();
}

int GerstnerWavesJobs::PositionCount() {
    const Sampler* s = Existing();
    return s ? s->positionCount : 0;
}

bool GerstnerWavesJobs::Processing() {
    const Sampler* s = Existing();
    return s && s->processing;
}

// The pointer leads into the registry itself: it holds until the key is unregistered, so do not
// keep it beyond that.
const GerstnerWavesJobs::SlotRange* GerstnerWavesJobs::Find(int key) {
    const Sampler* s = Existing();
    return s ? s->Find(key) : nullptr;
}

long GerstnerWavesJobs::ScheduledCount() {
    const Sampler* s = Existing();
    return s ? s->scheduled : 0;
}

// The count dates from the last Init; the per-frame preparation does not update it.
int GerstnerWavesJobs::SkippedWaves() {
    const Sampler* s = Existing();
    return s ? s->skippedWaves : 0;
}

} // namespace WaterSystem
