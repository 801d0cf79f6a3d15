/*
 * Builds the pause menu once, hidden, and afterwards only switches its root on and off, while the
 * buttons pass their clicks to GameFlow. The root is an object of its own rather than a child of
 * this component's object, so hiding it does not stop this component, and OnDestroy has to destroy
 * it explicitly.
 */
#include "app/PauseMenu.h"

#include "app/GameFlow.h"
#include "app/MenuWidgets.h"
#include "platform/ui/Ui.h"

namespace Skerrow::App {

void PauseMenu::Awake() {
    Runtime& rt = gameObject().runtime();
    root_ = &Widgets::Screen(rt, &gameObject().scene(), "Pause Menu", 20);
    // The race stays in view, dimmed.
    GameObject& dim =
        Widgets::Panel(*root_, "dim", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 0, 0.35f});
    dim.GetComponent<RectTransform>()->Stretch();
    dim.GetComponent<UiImage>()->shape = ImageShape::Rectangle;
    GameObject& panel = Widgets::Panel(*root_, "panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {420, 440});
    Widgets::Text(panel, "title", "Paused", {20, -16}, {380, 56}, 44, TextAlign::Center);
    const Vec2 size{380, 52};
    float y = -92;
    auto add = [&](const char* name, const char* text, auto fn) {
        Button& b = Widgets::MakeButton(panel, name, text, {20, y}, size, fn);
        // Buttons are 52 high and 62 apart, leaving gaps of 10: the five sit at y = -92, -154,
        // -216, -278 and -340, and the status text follows at -398.
        y -= 62;
        return &b;
    };
    resumeButton = add("resume", "Resume", [this] { flow_.Resume(); });
    restartButton = add("restart", "Restart race", [this] { flow_.RestartRace(); });
    settingsButton = add("settings", "Settings", [this] { flow_.OpenSettings(); });
    menuButton = add("menu", "Quit to menu", [this] { flow_.QuitToMenu(); });
    quitButton = add("quit", "Quit game", [this] { flow_.QuitGame(); });
    status_ = &Widgets::Text(panel, "status", "", {20, y + 4}, {380, 36}, 16);
    status_->overflow = TextOverflow::Wrap;
    status_->color = {1, 0.75f, 0.45f, 1};
    root_->SetActive(false);
}

void PauseMenu::OnDestroy() {
    if (root_) gameObject().runtime().Destroy(*root_);
}

void PauseMenu::SetShown(bool shown) {
    // Asking for the state it is already in does nothing, so a repeated show does not move the
    // focus.
    if (!root_ || root_->activeSelf() == shown) return;
    root_->SetActive(shown);
    if (shown && focusPending_) Focus();
}

bool PauseMenu::shown() const {
    return root_ && root_->activeSelf();
}

void PauseMenu::Focus() {
    // Asked before the menu is up (the pause comes first): focus once it shows.
    focusPending_ = !shown();
    if (!focusPending_) UiSystem::Current().SetFocus(resumeButton);
}

void PauseMenu::Update() {
    if (status_) status_->SetText(flow_.status());
}

} // namespace Skerrow::App
