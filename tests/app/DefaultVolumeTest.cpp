// The post-processing manager: one per run, and the quality volume's profile by level.
#include <gtest/gtest.h>

#include "app/DefaultVolume.h"
#include "platform/core/Runtime.h"
#include "platform/render/PostProcess.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/Assets.h"

using namespace Skerrow;
using namespace Skerrow::App;

namespace {

// Plain pointers to components owned by the runtime, valid while that runtime and the object live.
struct Manager {
    DefaultVolume* dv;
    Volume* quality;
};

// Builds the object inactive, so that DefaultVolume becomes active with both volumes and its list
// in place. The position in levels is the quality level it serves.
Manager Make(Runtime& rt, std::vector<std::string> levels) {
    GameObject& go = rt.CreateObject("DefaultVolume");
    go.SetActive(false);
    Volume& base = go.AddComponent<Volume>();
    Volume& quality = go.AddComponent<Volume>();
    DefaultVolume& dv = go.AddComponent<DefaultVolume>();
    dv.volBaseComponent = &base;
    dv.volQualityComponent = &quality;
    dv.qualityVolumes = std::move(levels);
    go.SetActive(true);
    return {&dv, &quality};
}

} // namespace

// Entry 2 is the one with a registered profile. Levels 5 and -1 fall outside the list of three and
// must clear the profile as well. Returning to level 2 before levels 0, 1 and 5 gives each of them
// a profile to clear.
TEST(DefaultVolume, TheQualityVolumeFollowsTheLevelAndEmptyOrMissingEntriesClearIt) {
    Runtime rt;
    QualitySettings::Reset();
    auto high = std::make_shared<PostProfile>();
    rt.System<Assets>().RegisterAsset<PostProfile>("post/test-high", [high] { return high; });
    const Manager m = Make(rt, {"", "post/no-such-profile", "post/test-high"});
    QualitySettings::qualityLevel = 2;
    const struct {
        int level;
        bool hasProfile;
    } steps[] = {{2, true}, {0, false}, {2, true}, {1, false}, {2, true}, {5, false}, {-1, false}};
    for (const auto& s : steps) {
        QualitySettings::qualityLevel = s.level;
        // Several frames let the manager notice the level and settle on the profile.
        for (int i = 0; i < 3; ++i)
            rt.Frame(1.0f / 60.0f);
        EXPECT_EQ(m.dv->currentQualityLevel(), s.level);
        EXPECT_EQ(m.quality->sharedProfile != nullptr, s.hasProfile) << "level " << s.level;
        if (s.hasProfile) {
            EXPECT_EQ(m.quality->sharedProfile, high);
        }
    }
    rt.Quit();
    QualitySettings::Reset();
}

// With the debug level Disabled the second manager stays, giving a count of 2, yet Instance still
// points to the first. With Profiling the second is removed and the count is 1.
TEST(DefaultVolume, ASecondManagerGoesOnlyWhenThePipelineIsProfiling) {
    for (const auto level :
         {PipelineSettings::DebugLevel::Disabled, PipelineSettings::DebugLevel::Profiling}) {
        Runtime rt;
        // Set before either manager is made, so that both start under the level being tested.
        RenderPipeline::settings().debugLevel = level;
        const Manager first = Make(rt, {});
        rt.Frame(1.0f / 60.0f);
        Make(rt, {});
        rt.Frame(1.0f / 60.0f);
        rt.Frame(1.0f / 60.0f);
        EXPECT_EQ(DefaultVolume::Instance, first.dv);
        int managers = 0;
        for (DefaultVolume* d : rt.FindObjectsOfType<DefaultVolume>())
            managers += d != nullptr;
        EXPECT_EQ(managers, level == PipelineSettings::DebugLevel::Disabled ? 2 : 1);
        rt.Quit();
    }
    // The pipeline settings are static and outlive the runtimes, so they are put back to their
    // defaults.
    RenderPipeline::settings() = PipelineSettings{};
    EXPECT_EQ(DefaultVolume::Instance, nullptr);
}
