/*
 * Moves the settings between the preferences store and a GameSettings, and matches windows to the
 * offered sizes. Reading sends each key through one range check with its own fallback, so a bad
 * entry costs that setting alone. Saving hands over all six values in a single call.
 */
#include "app/GameSettings.h"

#include <cstdlib>
#include <map>

#include "app/QualityLevels.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"

namespace Skerrow::App {
namespace {

int Stored(const Prefs& prefs, const char* key, int lo, int hi, int fallback, bool warn) {
    if (!prefs.HasKey(key)) return fallback;
    const int v = prefs.GetInt(key, fallback);
    // Bounds are inclusive, and a value outside them is replaced, not clamped: a stored volume of
    // 150 gives 80, not 100.
    if (v >= lo && v <= hi) return v;
    if (warn)
        Log::Warning(std::string("preferences: ") + key + " = " + std::to_string(v) + " is outside " +
                     std::to_string(lo) + " to " + std::to_string(hi) + "; using " +
                     std::to_string(fallback));
    return fallback;
}

} // namespace

GameSettings ReadGameSettings(const Prefs& prefs, bool warn) {
    GameSettings s;
    s.speedUnit = Stored(prefs, kSpeedUnitPref, 0, 1, s.speedUnit, warn);
    s.volume = Stored(prefs, kVolumePref, 0, 100, s.volume, warn);
    s.fullscreen = Stored(prefs, kFullscreenPref, 0, 1, s.fullscreen ? 1 : 0, warn) == 1;
    s.windowSize =
        Stored(prefs, kWindowSizePref, 0, static_cast<int>(kWindowSizes.size()) - 1, s.windowSize, warn);
    s.quality = Stored(prefs, kQualityPref, 0, static_cast<int>(kQualityLevels.size()) - 1,
                       DefaultQualityLevel(), warn);
    s.ads = Stored(prefs, kAdsPref, 0, 1, s.ads ? 1 : 0, warn) == 1;
    return s;
}

bool SaveGameSettings(Prefs& prefs, const GameSettings& s) {
    return prefs.SetValues({}, {{kSpeedUnitPref, s.speedUnit},
                                {kVolumePref, s.volume},
                                {kFullscreenPref, s.fullscreen ? 1 : 0},
                                {kWindowSizePref, s.windowSize},
                                {kQualityPref, s.quality},
                                {kAdsPref, s.ads ? 1 : 0}});
}

std::string WindowSizeText(int index) {
    // at() throws on a bad index; -1 turns into a huge size_t and throws too.
    const WindowSize& w = kWindowSizes.at(static_cast<size_t>(index));
    return std::to_string(w.width) + " x " + std::to_string(w.height);
}

int NearestWindowSize(int width, int height) {
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < kWindowSizes.size(); ++i) {
        // Width and height differences are added: 1366 x 768 is 86 + 48 = 134 from 1280 x 720 but
        // 234 + 132 = 366 from 1600 x 900, so index 2 wins.
        const long d = std::labs(static_cast<long>(kWindowSizes[i].width) - width) +
                       std::labs(static_cast<long>(kWindowSizes[i].height) - height);
        // Strictly less, so a tie keeps the earlier entry.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace Skerrow::App
