/*
 * Checks a job that transforms a list of points by a matrix into an array the caller owns. A job
 * lives under an integer key and goes through setup, schedule, complete and cleanup, and the
 * middle two can be repeated. Jobs and the schedule count belong to the current Runtime, so one is
 * created before the first job call, and results are read only once the job has been completed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/core/Runtime.h"
#include "water/LocalToWorldJob.h"

using Skerrow::Mat4;
using Skerrow::Quat;
using Skerrow::Vec3;
using Skerrow::Jobs::NativeArray;
using WaterSystem::LocalToWorldJob;

TEST(LocalToWorldJob, ConvertsOncePerScheduleAndLeavesTheBufferToItsOwner) {
    Skerrow::Runtime rt;
    const std::vector<Vec3> local{{0, 0, 0}, {1, 0, 0}, {0.5f, -0.25f, 2}};
    NativeArray<Vec3> world(3);
    LocalToWorldJob::SetupJob(101, local, world);
    const Mat4 m = Mat4::TRS({10, 2, -3}, Quat::Euler(10, 45, 5), {1, 1, 1});
    const long before = LocalToWorldJob::ScheduledCount();
    LocalToWorldJob::ScheduleJob(101, m);
    LocalToWorldJob::ScheduleJob(101, Mat4::Identity()); // still in flight: ignored
    EXPECT_EQ(LocalToWorldJob::ScheduledCount(), before + 1);
    LocalToWorldJob::CompleteJob(101);
    EXPECT_FALSE(LocalToWorldJob::Find(101)->Processing);
    // Had the identity schedule replaced the first one, world[0] would be (0, 0, 0); with m it is
    // the translation, (10, 2, -3).
    for (int i = 0; i < 3; ++i) {
        const Vec3 e = m.MultiplyPoint3x4(local[i]);
        EXPECT_NEAR(world[i].x, e.x, 1e-5f);
        EXPECT_NEAR(world[i].y, e.y, 1e-5f);
        EXPECT_NEAR(world[i].z, e.z, 1e-5f);
    }
    // Completed: the next schedule runs again.
    LocalToWorldJob::ScheduleJob(101, Mat4::Translate({0, 5, 0}));
    LocalToWorldJob::CompleteJob(101);
    // The input is local[1] = (1, 0, 0) again, not the earlier result, so only y gains 5.
    EXPECT_EQ(world[1], Vec3(1, 5, 0));

    LocalToWorldJob::Cleanup(101);
    EXPECT_TRUE(world.IsCreated()); // the caller's, to release when it likes
    EXPECT_EQ(LocalToWorldJob::Find(101), nullptr);
    LocalToWorldJob::Cleanup(101); // unknown now: nothing happens
}

TEST(LocalToWorldJob, EachRuntimeHasItsOwnJobsAndCompletesThemAtItsEnd) {
    const std::vector<Vec3> local(20000, Vec3{1, 2, 3});
    // Declared outside the runtime's block because the job may write to it until the runtime has
    // ended.
    NativeArray<Vec3> world(20000);
    {
        Skerrow::Runtime rt;
        LocalToWorldJob::SetupJob(7, local, world);
        LocalToWorldJob::ScheduleJob(7, Mat4::Translate({0, 10, 0}));
        {
            Skerrow::Runtime other; // current while it lives: knows nothing of key 7
            EXPECT_EQ(LocalToWorldJob::Find(7), nullptr);
            EXPECT_EQ(LocalToWorldJob::ScheduledCount(), 0);
        }
        EXPECT_NE(LocalToWorldJob::Find(7), nullptr);
    } // ends with the job possibly still running: it is completed, not abandoned
    EXPECT_EQ(LocalToWorldJob::Find(7), nullptr);
    EXPECT_EQ(world[0], Vec3(1, 12, 3));
    EXPECT_EQ(world[19999], Vec3(1, 12, 3));
    EXPECT_THROW(LocalToWorldJob::SetupJob(8, local, world), std::invalid_argument); // no runtime
}

TEST(LocalToWorldJob, KeysMisusedFailWithTheMapsErrors) {
    Skerrow::Runtime rt;
    NativeArray<Vec3> a(1), b(1);
    const std::vector<Vec3> pts{{1, 2, 3}};
    // Schedule and complete throw on an unknown key, whereas Find returns null and Cleanup does
    // nothing.
    EXPECT_THROW(LocalToWorldJob::ScheduleJob(555, Mat4::Identity()), std::out_of_range);
    EXPECT_THROW(LocalToWorldJob::CompleteJob(555), std::out_of_range);
    LocalToWorldJob::SetupJob(556, pts, a);
    // A key that is still set up is refused, even for a different output array.
    EXPECT_THROW(LocalToWorldJob::SetupJob(556, pts, b), std::invalid_argument);
    LocalToWorldJob::Cleanup(556);
}
