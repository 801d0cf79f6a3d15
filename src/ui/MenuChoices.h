#pragma once
// MenuChoices: what the player chose in the main menu and how it is kept in the preferences store.
// The four boat keys, and the race choices (laps, direction, level) so the menu opens where the
// player left it. Reading brings every stored value into range (a bad one falls back to its
// default with one warning) and never writes; saving writes only what changed, in one atomic write.
#include <string>

namespace Skerrow {
class Prefs;
}

namespace Skerrow::UI {

inline constexpr const char* kPlayerNamePref = "PLAYER_NAME";
inline constexpr const char* kBoatTypePref = "BOAT_TYPE";
inline constexpr const char* kBoatPrimaryColorPref = "BOAT_PRIMARY_COLOR";
inline constexpr const char* kBoatTrimColorPref = "BOAT_TRIM_COLOR";
/// A lap count of 1, 3, 6 or 9; 1 for the reversed course; the level's index.
inline constexpr const char* kRaceLapsPref = "RACE_LAPS";
inline constexpr const char* kRaceReversedPref = "RACE_REVERSED";
inline constexpr const char* kRaceLevelPref = "RACE_LEVEL";

inline constexpr size_t kMaxNameLength = 16; // characters (not bytes); the results table's column
inline constexpr const char* kDefaultName = "Player";

/// What the player races with.
struct RaceChoice {
    std::string name = kDefaultName;
    int hull = 0;
    int primaryColor = 7; // red
    int trimColor = 0;    // white
    int laps = 3;
    bool reversed = false;
    int level = 0;
    bool operator==(const RaceChoice&) const = default;
};

/// Control characters (and broken UTF-8 bytes) out, blanks trimmed, at most kMaxNameLength
/// characters; empty when nothing is left.
std::string CleanName(const std::string& raw);

/// The stored choices, each brought into range: a hull or palette index outside the list, a lap
/// count the menu does not offer, a direction other than 0 or 1, an unknown level or a blank name
/// gives the default, with a warning naming the key.
RaceChoice ReadRaceChoice(const Prefs& prefs, int hullCount, int paletteSize);
/// The same, with `fallback` giving the value of every key that is absent or out of range (the
/// menu's widgets, so a bad stored value leaves the widget's choice).
RaceChoice ReadRaceChoice(const Prefs& prefs, int hullCount, int paletteSize, const RaceChoice& fallback);

/// Stores the choice (name cleaned; blank stores the default name). Writes the file once, and only
/// when a value differs from what is stored. False when the write failed (the store logs why).
bool SaveRaceChoice(Prefs& prefs, const RaceChoice& choice);

} // namespace Skerrow::UI
