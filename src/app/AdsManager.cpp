/*
 * Ties the race display's showAd hook to the advertising service through the one current instance.
 * Awake installs the hook, Start hands the service its identifier, and a later call checks the
 * switches afresh before requesting the placement.
 */
#include "app/AdsManager.h"

#include "app/GameSettings.h"
#include "platform/ads/AdService.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Runtime.h"
#include "platform/render/RenderPipeline.h"
#include "platform/scene/Assets.h"
#include "ui/RaceUI.h"

namespace Skerrow::App {

void AdsManager::RegisterTemplate(Runtime& rt) {
    rt.System<Assets>().RegisterTemplate(kTemplateAddress,
                                         [](GameObject& root) { root.AddComponent<AdsManager>(); });
}

std::string AdsManager::GameIdSetting(const Prefs& prefs) {
    if (!prefs.HasKey(kAdsGameIdPref)) return kDefaultGameId;
    std::string id = prefs.GetString(kAdsGameIdPref);
    if (AdService::ValidGameId(id)) return id;
    Log::Warning(std::string("preferences: ") + kAdsGameIdPref + " = '" + id +
                 "' is not seven digits; using " + kDefaultGameId);
    return kDefaultGameId;
}

AdsManager::AdsManager() {
    Instance = this;
}

AdsManager::~AdsManager() {
    if (Instance == this) Instance = nullptr;
}

void AdsManager::Awake() {
    Instance = this;
    // The hook captures nothing and looks Instance up when called, so a call after the manager has
    // gone does nothing.
    UI::RaceUI::showAd = [] {
        if (Instance) Instance->ShowAd();
    };
}

void AdsManager::Start() {
    // Headless runs draw nothing, so the service is never started there.
    if (!RenderPipeline::available()) return;
    Runtime& rt = gameObject().runtime();
    // Runs even with adverts turned off, so turning them on mid-run finds the service initialised;
    // a changed identifier waits for the next Start.
    rt.System<AdService>().Initialize(GameIdSetting(rt.System<Prefs>()));
}

void AdsManager::OnDestroy() {
    // An older instance destroyed after a newer one's Awake must leave the newer one's pointer and
    // hook in place.
    if (Instance != this) return;
    Instance = nullptr;
    UI::RaceUI::showAd = nullptr;
}

bool AdsManager::Enabled() const {
    if (disabledByCommandLine || !RenderPipeline::available()) return false;
    // Read each time: a change in the settings panel counts from the next race on.
    return ReadGameSettings(gameObject().runtime().System<Prefs>(), false).ads;
}

void AdsManager::ShowAd() {
    if (!Enabled()) return;
    gameObject().runtime().System<AdService>().Show(kPlacement);
}

} // namespace Skerrow::App
