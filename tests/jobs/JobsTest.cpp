/*
 * Checks the job system's native arrays and its scheduling calls. The array tests cover zero
 * filling, alignment, bounds and ownership. The job tests schedule lambdas that write to locals
 * captured by reference; waiting on the JobHandle, or finding it completed, is what makes the
 * plain locals readable afterwards. The inline threshold and thread limit outlast a single call,
 * so tests that change them put the defaults back before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/jobs/Jobs.h"

using namespace Skerrow::Jobs;

TEST(NativeArray, ZeroFilledAlignedAndSafeToDisposeTwice) {
    NativeArray<float> a(1000);
    ASSERT_TRUE(a.IsCreated());
    EXPECT_EQ(a.Length(), 1000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % NativeArray<float>::kAlignment, 0u);
    for (float v : a)
        EXPECT_EQ(v, 0.0f);
    a[999] = 3;
    EXPECT_THROW(a[1000], std::out_of_range);
    EXPECT_THROW(a[-1], std::out_of_range);
    a.Dispose();
    a.Dispose();
    EXPECT_FALSE(a.IsCreated());
    EXPECT_EQ(a.Length(), 0);

    NativeArray<int> empty(0); // created, just empty
    EXPECT_TRUE(empty.IsCreated());
    EXPECT_THROW(NativeArray<int>(-1), std::length_error);
}

TEST(NativeArray, MoveTransfersOwnership) {
    const int values[] = {1, 2, 3};
    NativeArray<int> a{std::span<const int>(values)};
    int* p = a.data();
    // The pointer check shows that the buffer itself changes hands and is not copied, which leaves
    // the source uncreated.
    NativeArray<int> b = std::move(a);
    EXPECT_FALSE(a.IsCreated());
    EXPECT_EQ(b.data(), p);
    EXPECT_EQ(b[2], 3);
    NativeArray<int> c(5);
    c = std::move(b);
    EXPECT_EQ(c.Length(), 3);
    EXPECT_EQ(c[0], 1);
}

namespace {
/// Sets how small a job must be to run inline, and puts the default back afterwards.
struct InlineBelowScope {
    // The destructor sets the default rather than the value found on entry, so an inner scope
    // would also undo the outer one's setting.
    explicit InlineBelowScope(int items) { SetInlineBelow(items); }
    ~InlineBelowScope() { SetInlineBelow(kDefaultInlineBelow); }
};
} // namespace

TEST(Jobs, ParallelForCoversEveryIndexOnceInAlignedBatches) {
    // Inline (small ranges under the default) and on the pool (everything sent there) alike.
    for (int inlineBelow : {kDefaultInlineBelow, 0}) {
        InlineBelowScope scope(inlineBelow);
        // Lengths sit on both sides of a batch boundary: 31 and 32 give one batch, 33 gives two,
        // and 4095 and 4096 both give 128.
        for (int length : {1, 31, 32, 33, 4095, 4096}) {
            std::vector<std::atomic<int>> hits(static_cast<size_t>(length));
            std::mutex m;
            std::vector<std::pair<int, int>> batches;
            JobHandle h = ScheduleParallelFor(length, 32, [&](int begin, int end) {
                {
                    // Batches may run at the same time on the pool, so the vector needs a lock
                    // while the hit counters are atomic.
                    std::lock_guard lock(m);
                    batches.emplace_back(begin, end);
                }
                for (int i = begin; i < end; ++i)
                    hits[static_cast<size_t>(i)]++;
            });
            h.Complete();
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << length << " " << i;
            ASSERT_EQ(batches.size(), static_cast<size_t>((length + 31) / 32));
            for (auto [b, e] : batches) {
                // Batches start on multiples of 32 and only the last may be short: for length 33
                // the second runs from 32 to 33, one item.
                EXPECT_EQ(b % 32, 0);
                EXPECT_EQ(e - b, std::min(32, length - b));
            }
        }
    }
}

TEST(Jobs, SmallJobsAndSingleThreadRunsStayOnTheCallerAndStillReportErrors) {
    const auto mainId = std::this_thread::get_id();
    // Read before the loop changes the limit, so the end of the test can tell that 0 brings it
    // back.
    const int everyCore = MaxConcurrency();
    struct Case {
        const char* what;
        int threads; // 0: every core
        int items;   // size of the job
    };
    const Case cases[] = {
        {"small job, every core", 0, kDefaultInlineBelow - 1},
        {"big job, one thread", 1, 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMaxThreads(c.threads);
        std::thread::id ranOn;
        int batches = 0;
        JobHandle one = Schedule([&] { ranOn = std::this_thread::get_id(); }, c.items);
        EXPECT_TRUE(one.IsCompleted()); // done before Schedule returned
        EXPECT_EQ(ranOn, mainId);
        JobHandle many = ScheduleParallelFor(c.items, 1024, [&](int, int) {
            EXPECT_EQ(std::this_thread::get_id(), mainId);
            ++batches; // unsynchronised on purpose: a second thread here is the fault
        });
        EXPECT_TRUE(many.IsCompleted());
        EXPECT_EQ(batches, (c.items + 1023) / 1024);

        JobHandle bad = Schedule([] { throw std::runtime_error("job failed"); }, c.items);
        // Even a job that ran inline holds its exception until Complete, which hands it over once.
        EXPECT_THROW(bad.Complete(), std::runtime_error);
        EXPECT_NO_THROW(bad.Complete());
    }
    SetMaxThreads(1);
    EXPECT_EQ(MaxConcurrency(), 1);
    SetMaxThreads(0);
    EXPECT_EQ(MaxConcurrency(), everyCore);
}

TEST(Jobs, EmptyRangeAndDefaultHandleAreComplete) {
    bool ran = false;
    JobHandle h = ScheduleParallelFor(0, 32, [&](int, int) { ran = true; });
    EXPECT_TRUE(h.IsCompleted());
    h.Complete();
    EXPECT_FALSE(ran);
    JobHandle none;
    EXPECT_TRUE(none.IsCompleted());
    none.Complete();
}

TEST(Jobs, JobRunsWithoutTheMainThreadWaiting) {
    if (MaxConcurrency() < 2) GTEST_SKIP() << "needs a worker thread";
    // The job finishes only if it runs while the main thread is busy elsewhere (not in Complete).
    std::atomic<bool> done{false};
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    JobHandle h = Schedule([&] {
        // This plain write comes before the atomic store to done and is read only after Complete,
        // so it needs no atomic of its own.
        ranOn = std::this_thread::get_id();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(done.load());
    h.Complete();
    EXPECT_NE(ranOn, mainId);
}

TEST(Jobs, CompleteTwiceIsSafeAndRethrowsOnce) {
    int count = 0;
    JobHandle h = Schedule([&] { ++count; });
    h.Complete();
    h.Complete();
    // A copied handle refers to the same job, so completing it must not run the body again.
    JobHandle copy = h;
    copy.Complete();
    EXPECT_EQ(count, 1);

    JobHandle bad = Schedule([] { throw std::runtime_error("job failed"); });
    EXPECT_THROW(bad.Complete(), std::runtime_error);
    EXPECT_NO_THROW(bad.Complete());
}

TEST(Jobs, DroppedHandleStillFinishesBeforeItsStateGoes) {
    InlineBelowScope onThePool(0);
    std::atomic<int> sum{0};
    {
        // 1000 items make 32 batches, 31 of 32 items and one of 8. The sleep makes it likely that
        // some are unfinished when the handle goes.
        JobHandle h = ScheduleParallelFor(1000, 32, [&](int b, int e) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            sum += e - b;
        });
    } // no Complete: the last handle waits as it goes
    EXPECT_EQ(sum.load(), 1000);
}
