#include "platform/jobs/Jobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

namespace Skerrow::Jobs {

namespace detail {
struct JobState {
    std::unique_ptr<tbb::task_group> group; // null for a job that ran inline
    std::exception_ptr error;               // what an inline job threw, rethrown once
    std::atomic<bool> finished{false};      // set by the job itself when its body returns
    std::mutex waitMutex;                   // one waiter at a time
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
        if (group) group->wait();
        if (error) std::rethrow_exception(std::exchange(error, nullptr));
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

std::unique_ptr<tbb::global_control> g_threadCap; // null: every core
int g_inlineBelow = kDefaultInlineBelow;

bool RunsInline(int items) {
    return items < g_inlineBelow || MaxConcurrency() < 2;
}

/// Runs a body on the caller. A body that returns leaves nothing to wait for: no state (the handle
/// reads as completed, nothing is allocated); one that throws keeps its error for Complete.
template <class Body>
std::shared_ptr<detail::JobState> RunInline(Body&& body) {
    try {
        body();
        return nullptr;
    } catch (...) {
        auto state = std::make_shared<detail::JobState>();
        state->error = std::current_exception();
        state->finished.store(true, std::memory_order_release);
        return state;
    }
}

void Launch(detail::JobState* raw, std::function<void()> body) {
    raw->group = std::make_unique<tbb::task_group>();
    // Enqueued rather than spawned: the pool starts on it now, even though the main thread goes on
    // with its frame instead of waiting.
    tbb::this_task_arena::enqueue(raw->group->defer([raw, body = std::move(body)] {
        struct MarkFinished {
            detail::JobState* s;
            ~MarkFinished() { s->finished.store(true, std::memory_order_release); }
        } mark{raw};
        body();
    }));
}

} // namespace

JobHandle Schedule(std::function<void()> body, int items) {
    if (RunsInline(items)) return JobHandle(RunInline(body));
    auto state = std::make_shared<detail::JobState>();
    Launch(state.get(), std::move(body));
    return JobHandle(std::move(state));
}

JobHandle ScheduleParallelFor(int length, int batchSize, std::function<void(int, int)> body) {
    if (length <= 0) return {};
    batchSize = std::max(batchSize, 1);
    const int batches = (length + batchSize - 1) / batchSize;
    if (RunsInline(length))
        return JobHandle(RunInline([&] {
            for (int b = 0; b < batches; ++b)
                body(b * batchSize, std::min(length, (b + 1) * batchSize));
        }));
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

void SetMaxThreads(int threads) {
    g_threadCap.reset(); // the old cap goes first, so a higher one can take its place
    if (threads > 0)
        g_threadCap = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                            static_cast<std::size_t>(threads));
}

void SetInlineBelow(int items) {
    g_inlineBelow = std::max(items, 0);
}

int InlineBelow() {
    return g_inlineBelow;
}

int MaxConcurrency() {
    static const int cores = tbb::this_task_arena::max_concurrency();
    const int cap = g_threadCap ? static_cast<int>(tbb::global_control::active_value(
                                      tbb::global_control::max_allowed_parallelism))
                                : cores;
    return std::max(1, std::min(cores, cap));
}

} // namespace Skerrow::Jobs
