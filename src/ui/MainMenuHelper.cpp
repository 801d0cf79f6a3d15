/*
 * Moves the menu's choices between the widgets, the race session and the preferences store.
 * CurrentChoice gathers the widgets into one RaceChoice, which is both what gets saved and the
 * fallback when stored values are read. LoadBoatValues pushes the result of that reading back into
 * the selectors, while the two Setup...Game methods copy the choices into the race before
 * StartRace loads it. Selectors, previews and the store are optional pointers, so a null one only
 * drops its own step.
 */
#include "ui/MainMenuHelper.h"

#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/render/MeshRenderer.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "race/RaceManager.h"

namespace Skerrow::UI {

void MainMenuHelper::OnEnable() {
    // Once: a menu switched off and on again must not call every listener twice.
    if (registered_) return;
    registered_ = true;
    // The three race setters are static and are passed as they are. The boat callbacks below
    // change this object's previews and capture it, so it must outlive the selectors' calls.
    if (levelSelector) levelSelector->AddListener(&MainMenuHelper::SetLevel);
    if (lapSelector) lapSelector->AddListener(&MainMenuHelper::SetLaps);
    if (reverseSelector) reverseSelector->AddListener(&MainMenuHelper::SetReverse);
    if (boatHullSelector) boatHullSelector->AddListener([this](int i) { UpdateBoat(i); });
    if (boatPrimaryColorSelector)
        boatPrimaryColorSelector->AddListener([this](int i) { UpdatePrimaryColor(i); });
    if (boatTrimColorSelector) boatTrimColorSelector->AddListener([this](int i) { UpdateTrimColor(i); });
}

void MainMenuHelper::SetupSingleplayerGame() {
    RaceManager::SetGameType(RaceManager::GameType::Singleplayer);
    SetupDefaults();
}

void MainMenuHelper::SetupSpectatorGame() {
    RaceManager::SetGameType(RaceManager::GameType::Spectator);
    SetupDefaults();
}

// Reads the selectors directly, so an option the player never touched still reaches the race.
void MainMenuHelper::SetupDefaults() {
    if (levelSelector) RaceManager::SetLevel(levelSelector->CurrentOption());
    if (lapSelector) SetLaps(lapSelector->CurrentOption());
    if (reverseSelector) SetReverse(reverseSelector->CurrentOption());
    SetupBoatValues();
}

void MainMenuHelper::SetLevel(int index) {
    if (!RaceManager::RaceData) return;
    RaceManager::SetLevel(index);
}

void MainMenuHelper::SetLaps(int index) {
    if (!RaceManager::RaceData) return;
    // The index is a position in Laps, not a lap count. A position outside the list makes at()
    // throw, and so does a negative one, which turns into a huge size_t.
    RaceManager::RaceData->laps = ConstantData::Laps.at(static_cast<size_t>(index));
}

void MainMenuHelper::SetReverse(int index) {
    if (!RaceManager::RaceData) return;
    RaceManager::RaceData->reversed = index == 1;
}

// Starts from RaceChoice's defaults, so a missing selector leaves its default in place, for
// example 3 laps.
RaceChoice MainMenuHelper::CurrentChoice() const {
    RaceChoice c;
    c.name = CleanName(boatName);
    if (c.name.empty()) c.name = kDefaultName;
    if (boatHullSelector) c.hull = boatHullSelector->CurrentOption();
    if (boatPrimaryColorSelector) c.primaryColor = boatPrimaryColorSelector->CurrentOption();
    if (boatTrimColorSelector) c.trimColor = boatTrimColorSelector->CurrentOption();
    if (lapSelector) c.laps = ConstantData::Laps.at(static_cast<size_t>(lapSelector->CurrentOption()));
    if (reverseSelector) c.reversed = reverseSelector->CurrentOption() == 1;
    if (levelSelector) c.level = levelSelector->CurrentOption();
    return c;
}

void MainMenuHelper::SetupBoatValues() {
    auto& race = RaceManager::RaceData;
    if (!race || race->boats.empty()) return;
    // Without a RaceManager instance the count is 0: no stored hull is in range, and the check
    // before SetHull fails too, so the boat's hull is left alone.
    const int hulls = RaceManager::Instance ? static_cast<int>(RaceManager::Instance->boats.size()) : 0;
    // A stored value wins over the widget, as long as it is in range; the widgets' choices are
    // stored before a race starts, so the two agree then.
    const RaceChoice widgets = CurrentChoice();
    RaceChoice use = prefs ? ReadRaceChoice(*prefs, hulls, ConstantData::PaletteSize(), widgets) : widgets;
    // Only name, hull and colours are taken from the choice, for the first boat; SetupDefaults has
    // already set level, laps and direction from the selectors.
    BoatData& boat = race->boats[0];
    boat.boatName = use.name;
    if (use.hull >= 0 && use.hull < hulls) RaceManager::SetHull(0, use.hull);
    boat.livery.primaryColor = ConstantData::GetPaletteColor(use.primaryColor);
    boat.livery.trimColor = ConstantData::GetPaletteColor(use.trimColor);
}

void MainMenuHelper::StartRace() {
    RaceManager::LoadGame();
}

bool MainMenuHelper::SaveBoatPrefs() {
    // With no store there is no write that could fail, so this counts as success.
    if (!prefs) return true;
    return SaveRaceChoice(*prefs, CurrentChoice());
}

void MainMenuHelper::LoadBoatValues() {
    const int hulls = RaceManager::Instance ? static_cast<int>(RaceManager::Instance->boats.size())
                                            : static_cast<int>(boatMeshes.size());
    // Both choices are complete before the first widget changes, so callbacks set off by
    // SetCurrentOption cannot alter what is being loaded.
    const RaceChoice widgets = CurrentChoice();
    const RaceChoice c =
        prefs ? ReadRaceChoice(*prefs, hulls, ConstantData::PaletteSize(), widgets) : widgets;
    boatName = c.name;
    if (showName) showName(boatName);
    if (boatHullSelector) boatHullSelector->SetCurrentOption(c.hull);
    if (boatPrimaryColorSelector) boatPrimaryColorSelector->SetCurrentOption(c.primaryColor);
    if (boatTrimColorSelector) boatTrimColorSelector->SetCurrentOption(c.trimColor);
    if (lapSelector) {
        // The choice holds a lap count but the selector needs a position, so the count is looked
        // up. A count that is not in the list selects option 0.
        int option = 0;
        for (size_t i = 0; i < ConstantData::Laps.size(); ++i)
            if (ConstantData::Laps[i] == c.laps) option = static_cast<int>(i);
        lapSelector->SetCurrentOption(option);
    }
    if (reverseSelector) reverseSelector->SetCurrentOption(c.reversed ? 1 : 0);
    if (levelSelector) levelSelector->SetCurrentOption(c.level);
}

// An index outside the list hides every preview.
void MainMenuHelper::UpdateBoat(int index) {
    for (size_t i = 0; i < boatMeshes.size(); ++i)
        if (boatMeshes[i]) boatMeshes[i]->SetActive(static_cast<int>(i) == index);
}

void MainMenuHelper::UpdateBoatColor(int index, bool primary) {
    if (index < 0 || index >= ConstantData::PaletteSize()) return;
    const ColorRGBA colour = ConstantData::GetPaletteColor(index);
    // Colours every hull's model, not just the one on show, so UpdateBoat can switch hulls without
    // recolouring.
    for (GameObject* model : boatMeshes) {
        if (!model) continue;
        for (MeshRenderer* r : model->GetComponentsInChildren<MeshRenderer>(true))
            if (auto m = r->material()) m->SetColor(primary ? Boat::LiveryPrimary : Boat::LiveryTrim, colour);
    }
}

} // namespace Skerrow::UI
