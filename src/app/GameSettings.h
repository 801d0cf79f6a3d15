#pragma once
// GameSettings: the player's settings (speed unit, master volume, fullscreen, window size, quality
// level, house adverts), kept in the preferences store next to the menu's choices. Reading brings every value
// into range with one warning per bad key and never writes; saving writes only what changed.
#include <array>
#include <string>

namespace Skerrow {
class Prefs;
}

namespace Skerrow::App {

inline constexpr const char* kSpeedUnitPref = "SETTINGS_SPEED_UNIT"; // 0 km/h, 1 mph
inline constexpr const char* kVolumePref = "SETTINGS_MASTER_VOLUME"; // percent
inline constexpr const char* kFullscreenPref = "SETTINGS_FULLSCREEN";
inline constexpr const char* kWindowSizePref = "SETTINGS_WINDOW_SIZE"; // index into kWindowSizes
inline constexpr const char* kQualityPref = "SETTINGS_QUALITY";        // index into kQualityLevels
inline constexpr const char* kAdsPref = "SETTINGS_ADS";                // 1: the house card after a race

struct WindowSize {
    int width, height;
};
inline constexpr std::array<WindowSize, 7> kWindowSizes{
    {{640, 360}, {960, 540}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}}};
inline constexpr std::array<const char*, 3> kQualityLevels{"Low", "Medium", "High"};

struct GameSettings {
    int speedUnit = 0; // AppSettings::SpeedFormat: 0 km/h, 1 mph
    int volume = 80;   // 0..100
    bool fullscreen = false;
    int windowSize = 2; // 1280 x 720
    int quality = 2;    // High (ReadGameSettings starts Low on a software rasteriser)
    bool ads = false;   // off on desktop until the player turns it on
    bool operator==(const GameSettings&) const = default;
};

/// The stored settings, each brought into range (a bad value gives the default, with a warning
/// unless `warn` is off: a second read of the same store).
GameSettings ReadGameSettings(const Prefs& prefs, bool warn = true);
/// One write, only when something differs from what is stored; false when the write failed.
bool SaveGameSettings(Prefs& prefs, const GameSettings& settings);
/// "1280 x 720".
std::string WindowSizeText(int index);
/// The offered size nearest to a window of that many pixels.
int NearestWindowSize(int width, int height);

} // namespace Skerrow::App
