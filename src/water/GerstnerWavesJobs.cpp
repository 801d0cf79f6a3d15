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

bool GerstnerWavesJobs::Initialized = false;
bool GerstnerWavesJobs::_firstFrame = true;
bool GerstnerWavesJobs::_processing = false;
int GerstnerWavesJobs::_waveCount = 0;
NativeArray<Data::Wave> GerstnerWavesJobs::_waveData;
NativeArray<Vec3> GerstnerWavesJobs::_positions;
int GerstnerWavesJobs::_positionCount = 0;
NativeArray<Vec3> GerstnerWavesJobs::_wavePos;
NativeArray<Vec3> GerstnerWavesJobs::_waveNormal;
Skerrow::Jobs::JobHandle GerstnerWavesJobs::_waterHeightHandle;
std::unordered_map<int, GerstnerWavesJobs::SlotRange> GerstnerWavesJobs::Registry;
std::vector<GerstnerWavesJobs::SlotRange> GerstnerWavesJobs::_free;
NativeArray<Kernel::PreparedWave> GerstnerWavesJobs::_prepared;
GerstnerWavesJobs::HeightJob GerstnerWavesJobs::_job;
int GerstnerWavesJobs::_skippedWaves = 0;
long GerstnerWavesJobs::_scheduled = 0;

namespace {
// Gives a destroyed object's slots back. Keys are the instance ids of the sampling component or
// of its object, so nobody has to remember to unregister.
class WaveSamplerSlots final : public Skerrow::RuntimeSystem {
public:
    explicit WaveSamplerSlots(Skerrow::Runtime&) {}
    void OnObjectDestroyed(Skerrow::GameObject& go) override {
        GerstnerWavesJobs::Unregister(go.GetInstanceID());
        for (const auto& c : go.components())
            GerstnerWavesJobs::Unregister(c->GetInstanceID());
    }
};
} // namespace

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

void GerstnerWavesJobs::Init() {
    Water* water = Water::Instance();
    if (!water) {
        Skerrow::Log::Warning("Gerstner Waves Jobs: no Water in the loaded scenes; sampling a flat sea");
        Init({});
        return;
    }
    Init(water->Waves());
}

void GerstnerWavesJobs::Init(std::span<const Data::Wave> waves) {
    Skerrow::Log::Info("Initializing Gerstner Waves Jobs");
    CompleteJobs();
    _waveCount = static_cast<int>(waves.size());
    _waveData = NativeArray<Data::Wave>(waves);
    _positions = NativeArray<Vec3>(kCapacity);
    _wavePos = NativeArray<Vec3>(kCapacity);
    _waveNormal = NativeArray<Vec3>(kCapacity);
    _prepared = NativeArray<Kernel::PreparedWave>(std::max(_waveCount, 1));
    // The set does not change for the run, so degenerate waves are reported once, here.
    std::vector<Kernel::PreparedWave> probe(static_cast<size_t>(std::max(_waveCount, 1)));
    Kernel::Prepare(_waveData.AsSpan(), 0.0, probe.data(), &_skippedWaves);
    if (_skippedWaves > 0)
        Skerrow::Log::Warning(
            "Gerstner Waves Jobs: " + std::to_string(_skippedWaves) +
            " wave(s) with zero amplitude or a wavelength that is not positive are left out");
    Initialized = true;
}

void GerstnerWavesJobs::UpdateSamplePoints(std::span<const Vec3> points, int key) {
    CompleteJobs();
    if (auto it = Registry.find(key); it != Registry.end()) {
        const SlotRange r = it->second;
        if (!_positions.IsCreated()) return;
        const int n = std::min(r.end - r.first, static_cast<int>(points.size()));
        std::copy_n(points.data(), n, _positions.data() + r.first);
        return;
    }
    const int n = static_cast<int>(points.size());
    // A freed range first (first fit), so a run of many races does not use up the slots.
    for (auto it = _free.begin(); it != _free.end() && n > 0; ++it) {
        if (it->end - it->first < n) continue;
        const SlotRange r{it->first, it->first + n};
        it->first += n;
        if (it->first == it->end) _free.erase(it);
        Registry.emplace(key, r);
        if (Skerrow::Runtime* rt = Skerrow::Runtime::Current()) rt->System<WaveSamplerSlots>();
        return;
    }
    if (_positionCount + n < _positions.Length()) {
        Registry.emplace(key, SlotRange{_positionCount, _positionCount + n});
        _positionCount += n;
        if (Skerrow::Runtime* rt = Skerrow::Runtime::Current()) rt->System<WaveSamplerSlots>();
    }
}

void GerstnerWavesJobs::Unregister(int key) {
    auto it = Registry.find(key);
    if (it == Registry.end()) return;
    CompleteJobs();
    const SlotRange r = it->second;
    Registry.erase(it);
    if (r.end <= r.first) return;
    // Zeroed, so the next owner reads zeros until its first result, as a fresh slot does.
    for (NativeArray<Vec3>* b : {&_positions, &_wavePos, &_waveNormal})
        if (b->IsCreated()) std::fill(b->data() + r.first, b->data() + r.end, Vec3{});
    auto pos = std::lower_bound(_free.begin(), _free.end(), r,
                                [](const SlotRange& a, const SlotRange& b) { return a.first < b.first; });
    pos = _free.insert(pos, r);
    if (pos + 1 != _free.end() && pos->end == (pos + 1)->first) {
        pos->end = (pos + 1)->end;
        _free.erase(pos + 1);
    }
    if (pos != _free.begin() && (pos - 1)->end == pos->first) {
        (pos - 1)->end = pos->end;
        pos = _free.erase(pos) - 1;
    }
    // A free range at the top shrinks the job's range instead.
    if (pos->end == _positionCount) {
        _positionCount = pos->first;
        _free.erase(pos);
    }
}

void GerstnerWavesJobs::GetData(int key, std::span<Vec3> outPosition, std::span<Vec3> outNormal) {
    auto it = Registry.find(key);
    if (it == Registry.end() || !_wavePos.IsCreated()) return;
    const SlotRange r = it->second;
    const int count = r.end - r.first;
    std::copy_n(_wavePos.data() + r.first, std::min(count, static_cast<int>(outPosition.size())),
                outPosition.data());
    if (!outNormal.empty())
        std::copy_n(_waveNormal.data() + r.first, std::min(count, static_cast<int>(outNormal.size())),
                    outNormal.data());
}

void GerstnerWavesJobs::UpdateHeights() {
    Skerrow::Runtime* rt = Skerrow::Runtime::Current();
    UpdateHeights(rt ? rt->time() : 0.0f);
}

void GerstnerWavesJobs::UpdateHeights(float time) {
    if (_processing) return;
    if (!_positions.IsCreated()) return; // not initialised, or cleaned up at quit
    _processing = true;
    _job.WaveData = _waveData.AsSpan();
    _job.Position = _positions.AsSpan();
    _job.OutPosition = _wavePos.AsSpan();
    _job.OutNormal = _waveNormal.AsSpan();
    _job.Time = time;
    _job.OffsetLength[0] = 0;
    _job.OffsetLength[1] = _positions.Length();
    _job.Prepare(_prepared.data());
    const HeightJob* job = &_job;
    _waterHeightHandle = Skerrow::Jobs::ScheduleParallelFor(
        _positionCount, kBatchSize, [job](int begin, int end) { job->Execute(begin, end); });
    ++_scheduled;
    Skerrow::Jobs::ScheduleBatchedJobs();
    _firstFrame = false;
}

void GerstnerWavesJobs::CompleteJobs() {
    if (!_firstFrame && _processing) {
        _waterHeightHandle.Complete();
        _processing = false;
    }
}

void GerstnerWavesJobs::Cleanup() {
    _waterHeightHandle.Complete();
    _processing = false;
    _waveData.Dispose();
    _positions.Dispose();
    _wavePos.Dispose();
    _waveNormal.Dispose();
    _prepared.Dispose();
}

void GerstnerWavesJobs::ResetForTests() {
    Cleanup();
    _waterHeightHandle = {};
    Initialized = false;
    _firstFrame = true;
    _waveCount = 0;
    _positionCount = 0;
    _skippedWaves = 0;
    _scheduled = 0;
    Registry.clear();
    _free.clear();
    _job = {};
}

const GerstnerWavesJobs::SlotRange* GerstnerWavesJobs::Find(int key) {
    auto it = Registry.find(key);
    return it == Registry.end() ? nullptr : &it->second;
}

} // namespace WaterSystem
