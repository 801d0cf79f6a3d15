/*
 * Transforms fixed sets of points by a matrix on worker threads, with one record per integer key
 * in a map that belongs to the current runtime. SetupJob copies the local points and remembers the
 * caller's output buffer, ScheduleJob fills the record's job and queues it, and CompleteJob waits
 * for it and frees the key for the next round. The worker goes through raw pointers into the
 * record and the caller's buffer, so neither may go away before the handle completes.
 */
#include "water/LocalToWorldJob.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/core/Runtime.h"

namespace WaterSystem {

using Skerrow::Vec3;

/// The jobs of one runtime; its end completes whatever is still in flight.
class LocalToWorldJob::Registry final : public Skerrow::RuntimeSystem {
public:
    explicit Registry(Skerrow::Runtime&) {}
    ~Registry() override { CompleteAll(); }
    void Shutdown() override { CompleteAll(); }

    void CompleteAll() {
        for (auto& [key, rec] : data) {
            rec.Handle.Complete();
            rec.Processing = false;
        }
    }

    TransformLocalToWorld& At(int key) {
        auto it = data.find(key);
        if (it == data.end())
            throw std::out_of_range("LocalToWorldJob: key " + std::to_string(key) + " was never set up");
        return it->second;
    }

    std::unordered_map<int, TransformLocalToWorld> data; // nodes do not move: jobs point into them
    long scheduled = 0;
};

namespace {
LocalToWorldJob::Registry& Current() {
    Skerrow::Runtime* rt = Skerrow::Runtime::Current();
    if (!rt) throw std::invalid_argument("LocalToWorldJob: there is no current runtime");
    return rt->System<LocalToWorldJob::Registry>();
}
// Unlike Current, neither creates a registry nor throws, so Cleanup and the views can be called
// without a runtime.
LocalToWorldJob::Registry* Existing() {
    Skerrow::Runtime* rt = Skerrow::Runtime::Current();
    return rt ? rt->FindSystem<LocalToWorldJob::Registry>() : nullptr;
}
} // namespace

void LocalToWorldJob::LocalToWorldConvertJob::Execute() const {
    const Skerrow::Mat4& M = Matrix;
    for (int i = 0; i < Length; ++i) {
        const Vec3 p = PositionsLocal[i];
        // The first index of m is the column, so m[3] holds the translation: with no rotation and
        // m[3] = (5, 0, 0), point (1, 2, 3) becomes (6, 2, 3).
        PositionsWorld[i] = {M.m[0][0] * p.x + M.m[1][0] * p.y + M.m[2][0] * p.z + M.m[3][0],
                             M.m[0][1] * p.x + M.m[1][1] * p.y + M.m[2][1] * p.z + M.m[3][1],
                             M.m[0][2] * p.x + M.m[1][2] * p.y + M.m[2][2] * p.z + M.m[3][2]};
    }
}

void LocalToWorldJob::SetupJob(int key, std::span<const Vec3> localPoints,
                               Skerrow::Jobs::NativeArray<Vec3>& worldPoints) {
    Registry& reg = Current();
    // Checked before the insertion below, because operator[] would return the existing record,
    // whose buffers a running job may still use.
    if (reg.data.contains(key))
        throw std::invalid_argument("LocalToWorldJob: key " + std::to_string(key) + " is already set up");
    TransformLocalToWorld& rec = reg.data[key];
    rec.PositionsLocal = Skerrow::Jobs::NativeArray<Vec3>(static_cast<int>(localPoints.size()));
    rec.PositionsLocal.CopyFrom(localPoints);
    // Points at the caller's array object, not at its elements; ScheduleJob asks it for data and
    // length each time, so the object itself must stay at its address.
    rec.PositionsWorld = &worldPoints;
}

void LocalToWorldJob::ScheduleJob(int key, const Skerrow::Mat4& localToWorld) {
    Registry& reg = Current();
    TransformLocalToWorld& rec = reg.At(key);
    // The new matrix is dropped here. The flag stays set even after the worker has finished, until
    // CompleteJob or CompleteAll clears it.
    if (rec.Processing) return;
    // Never write past the world buffer, whatever length the caller gave it.
    const int count = std::min(rec.PositionsLocal.Length(), rec.PositionsWorld->Length());
    rec.Job = {rec.PositionsWorld->data(), localToWorld, rec.PositionsLocal.data(), count};
    const LocalToWorldConvertJob* job = &rec.Job;
    rec.Handle = Skerrow::Jobs::Schedule([job] { job->Execute(); }, count);
    rec.Processing = true;
    ++reg.scheduled;
    Skerrow::Jobs::ScheduleBatchedJobs();
}

void LocalToWorldJob::CompleteJob(int key) {
    TransformLocalToWorld& rec = Current().At(key);
    rec.Handle.Complete();
    rec.Processing = false;
}

void LocalToWorldJob::Cleanup(int key) {
    Registry* reg = Existing();
    if (!reg) return;
    auto it = reg->data.find(key);
    if (it == reg->data.end()) return;
    // The wait comes first: the job reads PositionsLocal, released next, and writes the caller's
    // buffer, which the caller may release once this returns.
    it->second.Handle.Complete();
    it->second.PositionsLocal.Dispose();
    reg->data.erase(it);
}

const LocalToWorldJob::TransformLocalToWorld* LocalToWorldJob::Find(int key) {
    Registry* reg = Existing();
    if (!reg) return nullptr;
    auto it = reg->data.find(key);
    return it == reg->data.end() ? nullptr : &it->second;
}

long LocalToWorldJob::ScheduledCount() {
    Registry* reg = Existing();
    return reg ? reg->scheduled : 0;
}

} // namespace WaterSystem
