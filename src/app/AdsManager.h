#pragma once
// AdsManager: the game's side of the advertising service. It gives the service the game's
// identifier once, and the race display's FinishMatch asks it for the "video" placement when the
// player leaves a finished single-player race: the house card then comes up over the menu's load.
// Spectator and demonstration races, and a race left from the pause menu, end without one.
//
// It shows nothing unless the player has turned adverts on in the settings (SETTINGS_ADS; off by
// default on desktop), `--no-ads` was not given, and there is a window to draw in (never headless).
// The identifier is the setting SETTINGS_ADS_GAME_ID, kDefaultGameId when unset or not seven digits.
// A manager: one for the whole run.
#include <string>

#include "platform/scene/Managers.h"

namespace Skerrow {
class Prefs;
class Runtime;
} // namespace Skerrow

namespace Skerrow::App {

inline constexpr const char* kAdsGameIdPref = "SETTINGS_ADS_GAME_ID";

class AdsManager : public Manager {
public:
    static constexpr const char* kTemplateAddress = "AdsManager";
    static constexpr const char* kDefaultGameId = "3170402";
    static constexpr const char* kPlacement = "video";
    static inline AdsManager* Instance = nullptr;
    /// `--no-ads`: off for this run, whatever the setting says.
    static inline bool disabledByCommandLine = false;

    static void RegisterTemplate(Runtime& rt);
    /// The stored identifier, or the default (with one warning) when it is not seven digits.
    static std::string GameIdSetting(const Prefs& prefs);

    AdsManager();
    ~AdsManager() override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    /// Asks the service for the video card and returns at once; nothing when adverts are off.
    void ShowAd();
    /// Whether ShowAd would show a card now (the setting, `--no-ads`, a window to draw in).
    bool Enabled() const;
};

} // namespace Skerrow::App
