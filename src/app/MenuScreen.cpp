/*
 * Builds the main menu's controls once and ties them to a menu scene when asked. Awake fills the
 * selectors, lays out the panel, connects a MainMenuHelper to the selectors and leaves everything
 * hidden. Bind then gives the helper the preview models of the scene it is passed, loads the
 * boat's values, applies the caller's laps and direction, and shows the screen. Buttons call back
 * into GameFlow, whose status text is read again every Update. Bind uses the helper without a
 * check, so Awake must have run first.
 */
#include "app/MenuScreen.h"

#include <cctype>

#include "app/GameFlow.h"
#include "app/MenuScene.h"
#include "app/MenuWidgets.h"
#include "boats/HullTemplates.h"
#include "platform/core/Prefs.h"
#include "platform/ui/Ui.h"
#include "race/ConstantData.h"

namespace Skerrow::App {
namespace {

std::string Capitalised(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char above 127 may hold.
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

} // namespace

void MenuScreen::Awake() {
    Runtime& rt = gameObject().runtime();
    gameType_.options = {"Single player", "Spectator"};
    for (const std::string& l : ConstantData::Levels)
        level_.options.push_back(l);
    for (int n : ConstantData::Laps)
        laps_.options.push_back(std::to_string(n) + (n == 1 ? " lap" : " laps"));
    // Options count from 0, so this opens on the second lap count in ConstantData::Laps.
    laps_.startOption = 1;
    reverse_.options = {"Forward", "Reversed"};
    for (const Hulls::HullSpec& h : Hulls::All())
        hull_.options.push_back(Capitalised(h.type));
    gameType_.loop = level_.loop = laps_.loop = reverse_.loop = hull_.loop = true;
    primary_.startOption = 7;

    root_ = &Widgets::Screen(rt, &gameObject().scene(), "Main Menu", 10);
    GameObject& panel = Widgets::Panel(*root_, "panel", {0, 0.5f}, {0, 0.5f}, {40, 0}, {540, 640});
    Widgets::Text(panel, "title", "SKERROW", {20, -14}, {500, 64}, 52, TextAlign::Left);
    Widgets::Text(panel, "subtitle", "Powerboat racing round the Island", {22, -70}, {500, 28}, 20).color = {
        0.78f, 0.88f, 0.98f, 1};
    Widgets::RowLayout L;
    L.top = 112;
    Widgets::SelectorRow(panel, L, 0, "gameType", "Game", gameType_);
    Widgets::SelectorRow(panel, L, 1, "level", "Level", level_);
    Widgets::SelectorRow(panel, L, 2, "laps", "Laps", laps_);
    Widgets::SelectorRow(panel, L, 3, "direction", "Direction", reverse_);
    Widgets::SelectorRow(panel, L, 4, "hull", "Hull", hull_);
    Widgets::ColorRow(panel, L, 5, "primary", "Colour", primary_);
    Widgets::ColorRow(panel, L, 6, "trim", "Trim", trim_);
    nameField = &Widgets::NameRow(panel, L, 7, "Name", static_cast<int>(UI::kMaxNameLength));

    // Configured before it wakes up, as a scene would have it: it registers with the selectors
    // when enabled.
    GameObject& logic = rt.CreateObject("Menu Helper", &gameObject().scene());
    logic.SetActive(false);
    logic.transform().SetParent(&transform(), false);
    helper_ = &logic.AddComponent<UI::MainMenuHelper>();
    helper_->levelSelector = &level_;
    helper_->lapSelector = &laps_;
    helper_->reverseSelector = &reverse_;
    helper_->boatHullSelector = &hull_;
    helper_->boatPrimaryColorSelector = &primary_;
    helper_->boatTrimColorSelector = &trim_;
    helper_->prefs = &flow_.prefs();
    // Names travel both ways: the helper puts one into the field through showName, and typing in
    // the field writes boatName back.
    helper_->showName = [this](const std::string& name) { nameField->SetText(name, false); };
    logic.SetActive(true);
    nameField->onValueChanged.Add([this](const std::string& t) { helper_->boatName = t; });
    // The selectors are members, not components, so they are woken by hand. This comes after the
    // helper is enabled and has registered, so a choice announced while waking finds it listening.
    for (UI::EnumSelector* s : {&gameType_, &level_, &laps_, &reverse_, &hull_})
        s->Awake();
    primary_.Awake();
    trim_.Awake();

    // Rows 0 to 7 are taken, so row 8 is the first free height below them; the buttons and status
    // line hang from it and follow when L.top changes.
    const float buttonsY = L.Y(8) - 14;
    startButton = &Widgets::MakeButton(panel, "start", "Start race", {20, buttonsY}, {500, 58},
                                       [this] { flow_.StartRace(); });
    Widgets::MakeButton(panel, "settings", "Settings", {20, buttonsY - 68}, {245, 46},
                        [this] { flow_.OpenSettings(); });
    Widgets::MakeButton(panel, "quit", "Quit", {275, buttonsY - 68}, {245, 46}, [this] { flow_.QuitGame(); });
    status_ = &Widgets::Text(panel, "status", "", {20, buttonsY - 122}, {500, 40}, 17);
    status_->overflow = TextOverflow::Wrap;
    status_->color = {1, 0.75f, 0.45f, 1};
    root_->SetActive(false);
}

void MenuScreen::OnDestroy() {
    if (root_) gameObject().runtime().Destroy(*root_);
}

void MenuScreen::Bind(Scene& menuScene, std::optional<int> laps, bool reverse) {
    // Cleared first, so a scene without a MenuPreview, as in a run that draws nothing, leaves no
    // pointers to an earlier scene's models.
    helper_->boatMeshes.clear();
    for (const auto& go : menuScene.objects())
        if (auto* preview = go->GetComponent<MenuPreview>()) helper_->boatMeshes = preview->models;
    helper_->LoadBoatValues();
    // Applied after LoadBoatValues so that the caller's choices win over what it loaded. A lap
    // count that is not in ConstantData::Laps matches nothing and leaves the selector alone.
    if (laps)
        for (size_t i = 0; i < ConstantData::Laps.size(); ++i)
            if (ConstantData::Laps[i] == *laps) laps_.SetCurrentOption(static_cast<int>(i));
    if (reverse) reverse_.SetCurrentOption(1);
    SetShown(true);
    Focus();
}

void MenuScreen::SetShown(bool shown) {
    if (root_ && root_->activeSelf() != shown) root_->SetActive(shown);
}

bool MenuScreen::shown() const {
    return root_ && root_->activeSelf();
}

void MenuScreen::Focus() {
    // A hidden screen does not take the focus, which is why Bind shows it before calling this.
    if (startButton && shown()) UiSystem::Current().SetFocus(startButton);
}

void MenuScreen::Update() {
    if (status_) status_->SetText(flow_.status());
}

} // namespace Skerrow::App
