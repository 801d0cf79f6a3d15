#include "water/LocalToWorldJob.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace WaterSystem {

using Skerrow::Vec3;

std::unordered_map<int, LocalToWorldJob::TransformLocalToWorld> LocalToWorldJob::Data;
long LocalToWorldJob::_scheduled = 0;

void LocalToWorldJob::LocalToWorldConvertJob::Execute() const {
    const Skerrow::Mat4& M = Matrix;
    for (int i = 0; i < Length; ++i) {
        const Vec3 p = PositionsLocal[i];
        PositionsWorld[i] = {M.m[0][0] * p.x + M.m[1][0] * p.y + M.m[2][0] * p.z + M.m[3][0],
                             M.m[0][1] * p.x + M.m[1][1] * p.y + M.m[2][1] * p.z + M.m[3][1],
                             M.m[0][2] * p.x + M.m[1][2] * p.y + M.m[2][2] * p.z + M.m[3][2]};
    }
}

LocalToWorldJob::TransformLocalToWorld& LocalToWorldJob::At(int key) {
    auto it = Data.find(key);
    if (it == Data.end())
        throw std::out_of_range("LocalToWorldJob: key " + std::to_string(key) + " was never set up");
    return it->second;
}

void LocalToWorldJob::SetupJob(int key, std::span<const Vec3> localPoints,
                               Skerrow::Jobs::NativeArray<Vec3>& worldPoints) {
    if (Data.contains(key))
        throw std::invalid_argument("LocalToWorldJob: key " + std::to_string(key) + " is already set up");
    TransformLocalToWorld& rec = Data[key];
    rec.PositionsLocal = Skerrow::Jobs::NativeArray<Vec3>(static_cast<int>(localPoints.size()));
    rec.PositionsLocal.CopyFrom(localPoints);
    rec.PositionsWorld = &worldPoints;
}

void LocalToWorldJob::ScheduleJob(int key, const Skerrow::Mat4& localToWorld) {
    TransformLocalToWorld& rec = At(key);
    if (rec.Processing) return;
    // Never write past the world buffer, whatever length the caller gave it.
    const int count = std::min(rec.PositionsLocal.Length(), rec.PositionsWorld->Length());
    rec.Job = {rec.PositionsWorld->data(), localToWorld, rec.PositionsLocal.data(), count};
    const LocalToWorldConvertJob* job = &rec.Job; // map nodes do not move
    rec.Handle = Skerrow::Jobs::Schedule([job] { job->Execute(); }, count);
    rec.Processing = true;
    ++_scheduled;
    Skerrow::Jobs::ScheduleBatchedJobs();
}

void LocalToWorldJob::CompleteJob(int key) {
    TransformLocalToWorld& rec = At(key);
    rec.Handle.Complete();
    rec.Processing = false;
}

void LocalToWorldJob::Cleanup(int key) {
    auto it = Data.find(key);
    if (it == Data.end()) return;
    it->second.Handle.Complete();
    it->second.PositionsLocal.Dispose();
    if (it->second.PositionsWorld) it->second.PositionsWorld->Dispose();
    Data.erase(it);
}

const LocalToWorldJob::TransformLocalToWorld* LocalToWorldJob::Find(int key) {
    auto it = Data.find(key);
    return it == Data.end() ? nullptr : &it->second;
}

} // namespace WaterSystem
