#pragma once
// MainMenuHelper: the main menu's logic. It builds the race description through the race session
// (game type, level, laps, direction, the player's name, hull and livery), keeps the boat previews
// showing the chosen hull in the chosen colours, and stores the player's choices.
//
// The menu screen binds its controls to these operations; the selectors call back into it.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "ui/ColorSelector.h"
#include "ui/EnumSelector.h"
#include "ui/MenuChoices.h"

namespace Skerrow {
class Prefs;
}

namespace Skerrow::UI {

class MainMenuHelper : public Component {
public:
    static constexpr const char* PLAYER_NAME_PREF_KEY = kPlayerNamePref;
    static constexpr const char* BOAT_TYPE_PREF_KEY = kBoatTypePref;
    static constexpr const char* BOAT_PRIMARY_COLOR_PREF_KEY = kBoatPrimaryColorPref;
    static constexpr const char* BOAT_TRIM_COLOR_PREF_KEY = kBoatTrimColorPref;

    EnumSelector* levelSelector = nullptr;
    EnumSelector* lapSelector = nullptr;
    EnumSelector* reverseSelector = nullptr;
    /// One preview model per hull, in hull order.
    std::vector<GameObject*> boatMeshes;
    /// The name field's text; showName puts a loaded name into the field.
    std::string boatName = kDefaultName;
    std::function<void(const std::string&)> showName;
    EnumSelector* boatHullSelector = nullptr;
    ColorSelector* boatPrimaryColorSelector = nullptr;
    ColorSelector* boatTrimColorSelector = nullptr;
    /// The preferences store (none: nothing is stored or read).
    Prefs* prefs = nullptr;

    void OnEnable() override;

    void SetupSingleplayerGame();
    void SetupSpectatorGame();
    void StartRace();
    /// Stores the boat choices and the race choices. False when the write failed.
    bool SaveBoatPrefs();
    /// Puts the stored choices (each brought into range) into the widgets; the selectors' calls
    /// update the preview. Writes nothing.
    void LoadBoatValues();

    static void SetLevel(int index);
    static void SetLaps(int index);
    static void SetReverse(int index);
    void UpdateBoat(int index);
    void UpdatePrimaryColor(int index) { UpdateBoatColor(index, true); }
    void UpdateTrimColor(int index) { UpdateBoatColor(index, false); }

    /// The widgets' current choices.
    RaceChoice CurrentChoice() const;

private:
    void UpdateBoatColor(int index, bool primary);
    void SetupDefaults();
    void SetupBoatValues();
    bool registered_ = false;
};

} // namespace Skerrow::UI
