/*
 * Keeps the quality volume's profile in step with the current quality level. Register makes the
 * profile files loadable by address and describes the object with its two volumes; once that
 * object starts, LateUpdate watches the level and UpdateVolume either starts a load or clears the
 * profile. The level is an index into qualityVolumes, so the order of that list matters.
 */
#include "app/DefaultVolume.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/render/PostProcess.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"

namespace Skerrow::App {

void DefaultVolume::Start() {
    Runtime& rt = gameObject().runtime();
    if (!Instance) {
        Instance = this;
        rt.DontDestroyOnLoad(gameObject());
        _currentQualityLevel = QualitySettings::qualityLevel;
        UpdateVolume();
    } else if (Instance != this &&
               RenderPipeline::settings().debugLevel != PipelineSettings::DebugLevel::Disabled) {
        rt.Destroy(gameObject());
    }
}

void DefaultVolume::OnDestroy() {
    // Only the registered instance clears the pointer; another one going away must leave it alone.
    if (Instance == this) Instance = nullptr;
}

void DefaultVolume::LateUpdate() {
    if (QualitySettings::qualityLevel != _currentQualityLevel) {
        // Stored before the call because UpdateVolume reads the level from this field.
        _currentQualityLevel = QualitySettings::qualityLevel;
        UpdateVolume();
    }
}

void DefaultVolume::UpdateVolume() {
    const int i = _currentQualityLevel;
    // A level outside the list, such as 3 with three entries, or one with an empty address falls
    // through and clears the profile.
    if (i >= 0 && i < static_cast<int>(qualityVolumes.size()) &&
        !qualityVolumes[static_cast<size_t>(i)].empty()) {
        StartRoutine(LoadAndApplyQualityVolume(i));
        return;
    }
    if (volQualityComponent) volQualityComponent->sharedProfile = nullptr;
}

Routine DefaultVolume::LoadAndApplyQualityVolume(int index) {
    // A copy, so the routine does not depend on the list while it waits for the load.
    const std::string address = qualityVolumes.at(static_cast<size_t>(index));
    auto op = gameObject().runtime().System<Assets>().LoadAssetAsync<PostProfile>(address);
    std::shared_ptr<PostProfile> profile = co_await op;
    // A profile that would not load clears the volume (its factory has said why).
    if (volQualityComponent) volQualityComponent->sharedProfile = profile;
}

void DefaultVolume::Register(Runtime& rt) {
    Assets& assets = rt.System<Assets>();
    const std::filesystem::path dir = Resources::ContentDir() / "post";
    std::error_code ec;
    // With the error code passed in, a missing directory gives an empty loop instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() != ".json") continue;
        const std::filesystem::path file = e.path();
        // Captures the path by value because the factory runs after the loop variable is gone.
        // "low.json" becomes "post/low", the form the template's list uses.
        assets.RegisterAsset<PostProfile>("post/" + file.stem().string(), [file]() {
            std::string error;
            auto p = PostProfile::Load(file, &error);
            if (!p) Log::Warning("post-processing profile left out: " + error);
            return p;
        });
    }
    assets.RegisterTemplate(kTemplateAddress, [](GameObject& root) {
        // Kept inactive until the pointers and the list are filled in, since Start already uses
        // them.
        root.SetActive(false);
        Volume& base = root.AddComponent<Volume>();
        Volume& quality = root.AddComponent<Volume>();
        quality.priority = 1;
        DefaultVolume& dv = root.AddComponent<DefaultVolume>();
        dv.volBaseComponent = &base;
        dv.volQualityComponent = &quality;
        dv.qualityVolumes = {"post/low", "post/medium", "post/high"};
        // The base profile is set here once and never changed by code.
        base.sharedProfile = root.runtime().System<Assets>().LoadAsset<PostProfile>("post/base");
        root.SetActive(true);
    });
}

} // namespace Skerrow::App
