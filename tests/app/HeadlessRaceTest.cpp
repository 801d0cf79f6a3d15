#include <gtest/gtest.h>

#include "app/HeadlessRace.h"
#include "boats/AiController.h"
#include "platform/audio/Audio.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/jobs/Jobs.h"
#include "platform/physics/Physics.h"
#include "platform/render/Texture.h"
#include "race/RaceManager.h"
#include "race/WaypointGroup.h"
#include "water/Water.h"

using namespace Skerrow;
using namespace Skerrow::App;

namespace {

// The boats cannot drive until they have engines and computer drivers. This fixture moves a boat's
// body along the course instead (grid slot, start line, every waypoint in running order, round
// again), at its own speed, so everything downstream is the real thing: the trigger gates, the
// boats' checkpoint and lap counting, the ranking, the end of the race and the unload.
class CourseFollower : public Component {
public:
    explicit CourseFollower(float speed) : speed_(speed) {}

    void FixedUpdate() override {
        if (!RaceManager::RaceStarted) return;
        Rigidbody* body = gameObject().GetComponent<Rigidbody>();
        WaypointGroup* track = WaypointGroup::Instance();
        if (!body || !track || track->count() < 2) return;
        if (path_.empty()) {
            const Vec3 start = body->position();
            height_ = start.y;
            path_.push_back(start);
            for (int lap = 0; lap <= RaceManager::GetLapCount() + 1; ++lap)
                for (int i = 0; i < track->count(); ++i)
                    path_.push_back(track->GetWaypoint(i)->point);
            path_.push_back(track->GetWaypoint(0)->point);
        }
        travelled_ += speed_ * Runtime::Current()->fixedDeltaTime();
        float left = travelled_;
        for (size_t i = 1; i < path_.size(); ++i) {
            const Vec3 a = path_[i - 1], b = path_[i];
            const float len = Vec3::Distance(a, b);
            if (left <= len || i + 1 == path_.size()) {
                const float t = len > 0 ? std::min(left / len, 1.0f) : 1.0f;
                Vec3 p = a + (b - a) * t;
                p.y = height_;
                Vec3 dir = b - a;
                dir.y = 0;
                body->SetPosition(p);
                if (dir.SqrLength() > 1e-6f) body->SetRotation(Quat::LookRotation(dir.Normalized()));
                return;
            }
            left -= len;
        }
    }

private:
    float speed_;
    float travelled_ = 0, height_ = 0;
    std::vector<Vec3> path_;
};

HeadlessRaceConfig FollowedRace(int laps, bool reversed) {
    HeadlessRaceConfig c;
    c.laps = laps;
    c.reversed = reversed;
    c.seed = 7;
    c.onBoatSpawned = [](GameObject& boat, int k) { boat.AddComponent<CourseFollower>(16.0f + 1.5f * k); };
    return c;
}

struct PinnedClock {
    PinnedClock() { Clock::PinLocalTime(Clock::LocalDateTime{2026, 12, 18, 7, 53, 12}); }
    ~PinnedClock() { Clock::PinLocalTime(std::nullopt); }
};

} // namespace

TEST(HeadlessRace, OneLapThroughTheGatesEndsTheRaceAndReturnsToTheMenu) {
    PinnedClock clock;
    const HeadlessRaceOutcome out = RunHeadlessRace(FollowedRace(1, false));
    ASSERT_TRUE(out.failure.empty()) << out.failure;
    EXPECT_TRUE(out.finished);
    EXPECT_TRUE(out.backToMenu);
    EXPECT_FALSE(RaceManager::RaceData);
    EXPECT_EQ(RaceManager::RaceTime, 0.0f);
    const RaceResults& r = out.results;
    EXPECT_EQ(r.level, "level_Island");
    ASSERT_EQ(r.boats.size(), 4u);
    // The fastest follower (last on the grid) wins; places run 1..4 with times rising.
    for (size_t i = 0; i < 4; ++i) {
        const BoatResult& b = r.boats[i];
        EXPECT_EQ(b.place, static_cast<int>(i) + 1);
        EXPECT_TRUE(b.finished);
        EXPECT_FALSE(b.human);
        ASSERT_EQ(b.splitTimes.size(), 2u) << b.name; // the start line, then the finish
        EXPECT_FLOAT_EQ(b.time, b.splitTimes.back());
        EXPECT_FLOAT_EQ(b.bestLap, b.splitTimes[1] - b.splitTimes[0]);
        if (i > 0) {
            EXPECT_GT(b.time, r.boats[i - 1].time);
        }
    }
    // A lap of the Island at 16..20.5 m/s takes well over a minute.
    EXPECT_GT(r.boats[0].bestLap, 60.0f);
    EXPECT_GT(r.simulatedSeconds, r.boats[3].time);
}

TEST(HeadlessRace, ResultsAreIdenticalForTheSameSeedAndClock) {
    PinnedClock clock;
    const std::string a = ResultsToJson(RunHeadlessRace(FollowedRace(1, true)).results);
    const std::string b = ResultsToJson(RunHeadlessRace(FollowedRace(1, true)).results);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("\"reversed\": true"), std::string::npos);
    EXPECT_NE(a.find("\"finished\": true"), std::string::npos);
}

TEST(HeadlessRace, ResultsAreIdenticalOnOneThreadAndOnFour) {
    // The computer boats drive themselves here, so every job of the race feeds the results: the
    // wave samples, the voxels' world points. Every job goes to the pool on four threads.
    PinnedClock clock;
    HeadlessRaceConfig c;
    c.laps = 1;
    c.seed = 11;
    auto race = [&](int threads, int inlineBelow) {
        Jobs::SetMaxThreads(threads);
        Jobs::SetInlineBelow(inlineBelow);
        const HeadlessRaceOutcome out = RunHeadlessRace(c);
        Jobs::SetMaxThreads(0);
        Jobs::SetInlineBelow(Jobs::kDefaultInlineBelow);
        EXPECT_TRUE(out.finished) << out.failure;
        return ResultsToJson(out.results);
    };
    const std::string one = race(1, Jobs::kDefaultInlineBelow);
    EXPECT_EQ(race(4, 0), one);
}

TEST(HeadlessRace, MakesNoTexturesOrSoundsThatNothingDrawsOrHears) {
    PinnedClock clock;
    HeadlessRaceConfig c;
    c.maxFrames = 240; // past the start, boats under way
    std::vector<std::shared_ptr<Audio::AudioClip>> clips;
    std::vector<std::shared_ptr<Texture2D>> maps;
    c.onBoatSpawned = [&](GameObject& boat, int) {
        for (Audio::AudioSource* s : boat.GetComponentsInChildren<Audio::AudioSource>(true))
            if (s->clip) clips.push_back(s->clip);
        if (maps.empty() && WaterSystem::Water::Instance())
            if (const auto& res = WaterSystem::Water::Instance()->resources)
                maps = {res->defaultFoamMap, res->defaultSurfaceMap};
    };
    RunHeadlessRace(c);
    ASSERT_GE(clips.size(), 4u);
    for (const auto& clip : clips)
        EXPECT_FALSE(clip->IsSynthesised()) << clip->name();
    ASSERT_EQ(maps.size(), 2u);
    for (const auto& map : maps)
        EXPECT_FALSE(map->IsFilled()) << map->name;
}

TEST(HeadlessRace, BoatsThatCannotDriveAreReportedNotWaitedFor) {
    PinnedClock clock;
    HeadlessRaceConfig c;
    c.laps = 1;
    // Boats without drivers: nothing opens their throttles.
    c.onBoatSpawned = [](GameObject& boat, int) {
        ASSERT_NE(boat.GetComponent<AiController>(), nullptr);
        boat.GetComponent<AiController>()->SetEnabled(false);
    };
    const HeadlessRaceOutcome out = RunHeadlessRace(c);
    EXPECT_FALSE(out.finished);
    EXPECT_NE(out.failure.find("cannot drive"), std::string::npos) << out.failure;
    EXPECT_LT(out.results.simulatedSeconds, 40.0f);
    ASSERT_EQ(out.results.boats.size(), 4u);
    for (const BoatResult& b : out.results.boats)
        EXPECT_FALSE(b.finished);
}
