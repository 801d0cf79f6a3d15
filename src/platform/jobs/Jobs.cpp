#include "platform/jobs/Jobs.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

namespace Skerrow::Jobs {

namespace detail {
struct JobState {
    tbb::task_group group;
    std::atomic<bool> finished{false}; // set by the job itself when its body returns
    std::mutex waitMutex;              // one waiter at a time
    bool joined = false;

    ~JobState() {
        // A task_group must be waited before it goes; an error nobody asked for is dropped here.
        try {
            Wait();
        } catch (...) {
        }
    }
    void Wait() {
        std::lock_guard lock(waitMutex);
        if (joined) return;
        joined = true; // even if wait() throws: the error is reported once
        group.wait();
    }
};
} // namespace detail

void JobHandle::Complete() {
    if (state_) state_->Wait();
}

bool JobHandle::IsCompleted() const {
    return !state_ || state_->finished.load(std::memory_order_acquire);
}

namespace {
void Launch(detail::JobState* raw, std::function<void()> body) {
    // Enqueued rather than spawned: the pool starts on it now, even though the main thread goes on
    // with its frame instead of waiting.
    tbb::this_task_arena::enqueue(raw->group.defer([raw, body = std::move(body)] {
        struct MarkFinished {
            detail::JobState* s;
            ~MarkFinished() { s->finished.store(true, std::memory_order_release); }
        } mark{raw};
        body();
    }));
}
} // namespace

JobHandle Schedule(std::function<void()> body) {
    auto state = std::make_shared<detail::JobState>();
    Launch(state.get(), std::move(body));
    return JobHandle(std::move(state));
}

JobHandle ScheduleParallelFor(int length, int batchSize, std::function<void(int, int)> body) {
    if (length <= 0) return {};
    batchSize = std::max(batchSize, 1);
    const int batches = (length + batchSize - 1) / batchSize;
    auto state = std::make_shared<detail::JobState>();
    Launch(state.get(), [length, batchSize, batches, body = std::move(body)] {
        // One range element per batch under the simple partitioner, so every task is
        // exactly one batch (TBB's own grain is only an upper bound).
        tbb::parallel_for(
            tbb::blocked_range<int>(0, batches, 1),
            [&](const tbb::blocked_range<int>& r) {
                for (int b = r.begin(); b != r.end(); ++b)
                    body(b * batchSize, std::min(length, (b + 1) * batchSize));
            },
            tbb::simple_partitioner());
    });
    return JobHandle(std::move(state));
}

int MaxConcurrency() {
    return static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()),
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
}

} // namespace Skerrow::Jobs
