#pragma once
// platform/jobs: worker-thread jobs for the few hot loops that run beside the main thread.
//
// Offers: NativeArray<T> (NativeArray.h), JobHandle, Schedule (one job), ScheduleParallelFor (an
// index range cut into fixed batches, spread over the worker pool).
// Hides: oneTBB. Jobs are enqueued to the pool at once and start on worker threads without the
// main thread's help; Complete() is where the main thread joins (and helps while it waits).
//
// Rules: schedule and complete on the main thread; a job only touches memory it was given, and
// the buffers it uses outlive it (complete it before disposing them). An exception thrown by a
// job body is rethrown by Complete().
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
    friend JobHandle Schedule(std::function<void()> body);
    friend JobHandle ScheduleParallelFor(int length, int batchSize, std::function<void(int, int)> body);
    explicit JobHandle(std::shared_ptr<detail::JobState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::JobState> state_;
};

/// Runs body() once on a worker thread.
JobHandle Schedule(std::function<void()> body);

/// Runs body(begin, end) for every batch [b * batchSize, min(length, (b + 1) * batchSize)) of
/// [0, length), batches spread over the worker threads. Batches are exactly batchSize long
/// (aligned to multiples of it) except the last. A batchSize below 1 counts as 1; a length
/// of 0 or less schedules nothing and returns a completed handle.
JobHandle ScheduleParallelFor(int length, int batchSize, std::function<void(int, int)> body);

/// Kept for callers written against job systems that queue jobs until flushed: here jobs start
/// when they are scheduled, so this does nothing.
inline void ScheduleBatchedJobs() {}

/// Threads that may run jobs at once (the workers plus the main thread while it waits).
int MaxConcurrency();

} // namespace Skerrow::Jobs
