#pragma once
// Per-object conversion of a fixed set of local points to world space on a worker thread.
//
// An object hands SetupJob its local points and the buffer the world points go to; the buffer stays
// the object's, and it must outlive the key (Cleanup first, then release the buffer). Each frame
// the object calls ScheduleJob with its local-to-world matrix and, before reading the world
// points, CompleteJob. One job per key at a time: ScheduleJob while a job of the key is in flight
// does nothing.
//
// The registry belongs to the runtime: the static calls act on the current runtime's, made on
// first use and destroyed (its jobs completed) with that runtime.
//
// Errors: ScheduleJob and CompleteJob on a key that SetupJob never saw throw std::out_of_range;
// SetupJob on a key already present throws std::invalid_argument, as do those three without a
// current runtime. Cleanup of an unknown key does nothing. All calls on the main thread.
#include <span>
#include <unordered_map>

#include "platform/jobs/Jobs.h"
#include "platform/math/Math.h"

namespace WaterSystem {

class LocalToWorldJob {
public:
    struct LocalToWorldConvertJob {
        Skerrow::Vec3* PositionsWorld = nullptr;       // written
        Skerrow::Mat4 Matrix;                          // local to world
        const Skerrow::Vec3* PositionsLocal = nullptr; // read
        int Length = 0;

        /// World point i = xyz of Matrix * (local point i, 1), no division by w.
        void Execute() const;
    };

    struct TransformLocalToWorld {
        Skerrow::Jobs::NativeArray<Skerrow::Vec3> PositionsLocal;            // owned
        Skerrow::Jobs::NativeArray<Skerrow::Vec3>* PositionsWorld = nullptr; // the caller's buffer
        Skerrow::Jobs::JobHandle Handle;
        LocalToWorldConvertJob Job;
        bool Processing = false;
    };

    static void SetupJob(int key, std::span<const Skerrow::Vec3> localPoints,
                         Skerrow::Jobs::NativeArray<Skerrow::Vec3>& worldPoints);
    static void ScheduleJob(int key, const Skerrow::Mat4& localToWorld);
    static void CompleteJob(int key);
    static void Cleanup(int key);

    /// Read-only view for tests.
    static const TransformLocalToWorld* Find(int key);
    /// Jobs actually scheduled so far in the current runtime (tests).
    static long ScheduledCount();

    class Registry; // the runtime's instance, see LocalToWorldJob.cpp
};

} // namespace WaterSystem
