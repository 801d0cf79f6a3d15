#pragma once
// The race HUD's object templates: the display (pointer and touch layouts), the per-boat name
// tag, map dot and result row, and the loading screen. Each is a UI template file of
// content/ui/ with its components bound to the widgets by name.
#include <string>

namespace Skerrow {
class Assets;
}

namespace Skerrow::UI {

inline constexpr const char* kRaceUiTemplate = "RaceUI";
inline constexpr const char* kRaceUiTouchTemplate = "RaceUITouch";
inline constexpr const char* kLoadingScreenTemplate = "LoadingScreen";

/// Registers the templates above plus "PlayerMarker", "PlayerMapMarker" and "RaceStatsPlayer".
/// A template file that does not load is logged (file and place) and its template not registered.
void RegisterRaceUi(Assets& assets);

} // namespace Skerrow::UI
