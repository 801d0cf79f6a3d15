#pragma once
// The shared wave sampler: where is the sea surface over these points, and which way does it face?
//
// Every floating or sea-following object registers its world-space sample points under its
// instance id; once per frame, after all per-frame updates, Water calls UpdateHeights, which
// evaluates the summed Gerstner waves for every registered point in one parallel job (batches of
// 32) that runs on the worker threads into the next frame. The next UpdateSamplePoints completes
// it, so the main thread never touches the buffers while the job runs.
//
// How a caller uses it, in each step that needs water data (all on the main thread):
//   GerstnerWavesJobs::UpdateSamplePoints(points, id);   // first call only registers the key
//   GerstnerWavesJobs::GetData(id, heights, normals);    // right after, same step
// with `points` always of the same length for the key, and `heights` / `normals` of that length.
// heights[i] is the surface displacement (dx, height, dz) at points[i]'s (x, z) relative to the
// rest plane y = 0 (neither the point's y nor the water object's height is added); normals[i] is
// the unit surface normal. Results are one frame late: they come from the points copied in an
// earlier frame. On a key's first call its points are not copied and its results read zero.
//
// Slots: 4096, handed out in order from slot 0; a registration that would bring the total to
// 4096 or more is refused without a message (the caller's arrays keep their contents and the key
// is tried again on its next call). A key keeps its slots until the object it names (or whose
// component it names) is destroyed, or until Unregister; later registrations reuse freed ranges
// first. Without that a game that plays race after race would run out of slots.
//
// The sampler belongs to the runtime: the static calls act on the current runtime's sampler, made
// on first use and destroyed (its job completed, its buffers freed) with that runtime, so every
// runtime starts with an empty sampler. Without a current runtime the calls do nothing and the
// views report an empty sampler.
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/jobs/Jobs.h"
#include "platform/math/Math.h"
#include "water/GerstnerKernel.h"
#include "water/data/Wave.h"

namespace WaterSystem {

class GerstnerWavesJobs {
public:
    static constexpr int kCapacity = 4096;
    static constexpr int kBatchSize = 32;

    struct SlotRange {
        int first = 0, end = 0; // [first, end)
    };

    /// The per-point job record: reads the waves and points, writes each index's own result slot.
    struct HeightJob {
        std::span<const Data::Wave> WaveData;
        std::span<const Skerrow::Vec3> Position;
        std::span<Skerrow::Vec3> OutPosition;
        std::span<Skerrow::Vec3> OutNormal;
        float Time = 0;               // game time, seconds
        int OffsetLength[2] = {0, 0}; // indices i with offset <= i < length - offset are evaluated
        Kernel::PreparedSet Prepared; // per-wave constants for Time, see Prepare

        /// Computes the per-wave constants for Time into `storage` (room for WaveData.size()).
        void Prepare(Kernel::PreparedWave* storage);
        /// Evaluates the indices [begin, end) that lie in the offset range.
        void Execute(int begin, int end) const;
    };

    /// Init has run in the current runtime.
    static bool Initialized();

    /// Logs "Initializing Gerstner Waves Jobs", copies the wave set of Water::Instance() (an empty
    /// set, logged, when there is no water), allocates the point and result buffers. Once per run.
    static void Init();
    /// The same with a given wave set (tests and benchmarks).
    static void Init(std::span<const Data::Wave> waves);

    /// Completes the outstanding job, then copies `points` into the key's slots, or registers the
    /// key on its first call. A buffer longer or shorter than the key's range copies the overlap.
    static void UpdateSamplePoints(std::span<const Skerrow::Vec3> points, int key);
    static void UpdateSamplePoints(const Skerrow::Jobs::NativeArray<Skerrow::Vec3>& points, int key) {
        UpdateSamplePoints(points.AsSpan(), key);
    }
    /// Gives the key's slots back (zeroed) for later registrations. Completes the job first.
    /// An unknown key does nothing.
    static void Unregister(int key);
    /// Copies the key's results into the arrays (at most their length). An unregistered key, or an
    /// empty normal array, copies nothing into them. Call only right after UpdateSamplePoints.
    static void GetData(int key, std::span<Skerrow::Vec3> outPosition,
                        std::span<Skerrow::Vec3> outNormal = {});

    /// Schedules this frame's wave job at the current game time, unless one is still in flight.
    static void UpdateHeights();
    /// The same at a given time in seconds.
    static void UpdateHeights(float time);
    /// Waits for the outstanding job, if any.
    static void CompleteJobs();
    /// Waits for the outstanding job and releases the buffers (at application quit). Registry and
    /// slot count stay; later calls find no buffers and do nothing.
    static void Cleanup();

    // ---- read-only views for tests and overlays ----
    /// The end of the highest range handed out (the job evaluates slots below it).
    static int PositionCount();
    static bool Processing();
    static const SlotRange* Find(int key);
    /// Wave jobs scheduled so far.
    static long ScheduledCount();
    /// Waves that Init left out of the evaluation as degenerate.
    static int SkippedWaves();

    class Sampler; // the runtime's instance, see GerstnerWavesJobs.cpp
};

} // namespace WaterSystem
