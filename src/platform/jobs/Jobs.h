#pragma once
// platform/jobs: worker-thread jobs for the few hot loops that run beside the main thread.
//
// Offers: NativeArray<T> (NativeArray.h), JobHandle, Schedule (one job), ScheduleParallelFor (an
// index range cut into fixed batches, spread over the worker pool), and the two settings that size
// the work: how many threads may run jobs, and below how many items a job runs inline.
// Hides: oneTBB. A job big enough to pay for threads is enqueued to the pool at once and starts on
// worker threads without the main thread's help; Complete() is where the main thread joins (and
// helps while it waits). A smaller job, or any job when only one thread may run, runs on the caller
// inside the Schedule call, so no worker wakes (or spins) for it.
//
// Rules: schedule and complete on the main thread; a job only touches memory it was given, and
// the buffers it uses outlive it (complete it before disposing them). An exception thrown by a
// job body is rethrown by Complete(), inline or not. A job's result must not depend on which
// thread ran which batch: then any thread count gives the same numbers.
#include <functional>
#include <memory>

#include "platform/jobs/NativeArray.h"

namespace Skerrow::Jobs {

namespace detail {
struct JobState;
}

/// A scheduled job. A default handle is an already completed job. Copies refer to the same job.
class JobHandle {
public:
    JobHandle() = default;
    /// Waits until the job has finished. Safe to call any number of times.
    void Complete();
    /// True once the job has finished (it may still need Complete() to rethrow an error).
    bool IsCompleted() const;

private:
    friend JobHandle Schedule(std::function<void()> body, int items);
    friend JobHandle ScheduleParallelFor(int length, int batchSize, std::function<void(int, int)> body);
    explicit JobHandle(std::shared_ptr<detail::JobState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::JobState> state_;
};

/// Below this size the pool does not pay: after a frame's idle, waking the workers cost more than
/// evaluating up to 4095 wave sample points on the caller (bench_waves, BM_WaveJobInlineCrossover).
constexpr int kDefaultInlineBelow = 4096;

/// Runs body() once: on a worker thread when `items` (the job's size, counted as
/// ScheduleParallelFor counts its range) reaches InlineBelow() and more than one thread may run;
/// otherwise on the caller before Schedule returns.
JobHandle Schedule(std::function<void()> body, int items = kDefaultInlineBelow);

/// Runs body(begin, end) for every batch [b * batchSize, min(length, (b + 1) * batchSize)) of
/// [0, length), batches spread over the worker threads, or all run in order on the caller when
/// the range is shorter than InlineBelow() or only one thread may run. Batches are exactly
/// batchSize long (aligned to multiples of it) except the last, either way. A batchSize below 1
/// counts as 1; a length of 0 or less schedules nothing and returns a completed handle.
JobHandle ScheduleParallelFor(int length, int batchSize, std::function<void(int, int)> body);

/// Kept for callers written against job systems that queue jobs until flushed: here jobs start
/// when they are scheduled, so this does nothing.
inline void ScheduleBatchedJobs() {}

/// Caps the threads that may run jobs (the main thread counts as one): 1 runs every job inline
/// and starts no worker; 0 or less lifts the cap (every core). Set it before scheduling, on the
/// main thread, with no job in flight.
void SetMaxThreads(int threads);
/// Jobs of fewer items than this run inline; 0 sends every job to the pool (tests use that to
/// exercise the pool with small work). Negative values count as 0.
void SetInlineBelow(int items);
int InlineBelow();

/// Threads that may run jobs at once (the workers plus the main thread while it waits).
int MaxConcurrency();

} // namespace Skerrow::Jobs
