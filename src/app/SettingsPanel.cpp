/*
 * Builds the settings screen and keeps it in step with the game's settings. Awake creates the
 * rows, fills them from the current settings and only then connects the listeners. From there each
 * change of a control goes through Changed, which reads all the controls back and hands one
 * complete set of settings to the game flow.
 */
#include "app/SettingsPanel.h"

#include <cmath>

#include "app/GameFlow.h"
#include "app/MenuWidgets.h"
#include "platform/ui/Ui.h"

namespace Skerrow::App {

void SettingsPanel::Awake() {
    Runtime& rt = gameObject().runtime();
    const GameSettings& s = flow_.settings();
    speedUnit_.options = {"km/h", "mph"};
    // The order of the texts is the stored value: index 0 is off and 1 is on, here and for the
    // adverts.
    fullscreen_.options = {"Off", "On"};
    ads_.options = {"Off", "On"};
    for (size_t i = 0; i < kWindowSizes.size(); ++i)
        windowSize_.options.push_back(WindowSizeText(static_cast<int>(i)));
    for (const char* q : kQualityLevels)
        quality_.options.push_back(q);
    speedUnit_.loop = fullscreen_.loop = quality_.loop = ads_.loop = true;

    root_ = &Widgets::Screen(rt, &gameObject().scene(), "Settings", 30);
    GameObject& panel = Widgets::Panel(*root_, "panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {560, 486});
    Widgets::Text(panel, "title", "Settings", {20, -16}, {520, 56}, 40, TextAlign::Center);
    Widgets::RowLayout L;
    L.top = 96;
    L.width = 520;
    Widgets::SelectorRow(panel, L, 0, "speedUnit", "Speed in", speedUnit_);
    volume = &Widgets::SliderRow(panel, L, 1, "volume", "Volume", 0, 100, &volumeValue_);
    volume->step = 5;
    Widgets::SelectorRow(panel, L, 2, "fullscreen", "Fullscreen", fullscreen_);
    Widgets::SelectorRow(panel, L, 3, "windowSize", "Window", windowSize_);
    Widgets::SelectorRow(panel, L, 4, "quality", "Quality", quality_);
    Widgets::SelectorRow(panel, L, 5, "ads", "Adverts", ads_);
    // Rows 0 to 5 are taken, so the button is placed from row 6; another row means moving this,
    // the status text and the panel's height.
    backButton = &Widgets::MakeButton(panel, "back", "Back", {20, L.Y(6) - 16}, {520, 52},
                                      [this] { flow_.CloseSettings(); });
    status_ = &Widgets::Text(panel, "status", "", {20, L.Y(6) - 74}, {520, 36}, 16);
    status_->overflow = TextOverflow::Wrap;
    status_->color = {1, 0.75f, 0.45f, 1};

    // Filled in before the listeners are added, so showing the stored values does not count as a
    // change.
    speedUnit_.SetCurrentOption(s.speedUnit);
    fullscreen_.SetCurrentOption(s.fullscreen ? 1 : 0);
    windowSize_.SetCurrentOption(s.windowSize);
    quality_.SetCurrentOption(s.quality);
    ads_.SetCurrentOption(s.ads ? 1 : 0);
    volume->SetValue(static_cast<float>(s.volume), false);
    volumeValue_->SetText(std::to_string(s.volume));
    for (UI::EnumSelector* e : {&speedUnit_, &fullscreen_, &windowSize_, &quality_, &ads_})
        e->AddListener([this](int) { Changed(); });
    volume->onValueChanged.Add([this](float) { Changed(); });
    built_ = true;
    UiSystem::Current().SetFocus(backButton);
}

void SettingsPanel::Changed() {
    if (!built_) return;
    // Starts from a copy of the current settings, so a field without a control here keeps its
    // value.
    GameSettings s = flow_.settings();
    s.speedUnit = speedUnit_.CurrentOption();
    s.fullscreen = fullscreen_.CurrentOption() == 1;
    s.windowSize = windowSize_.CurrentOption();
    s.quality = quality_.CurrentOption();
    s.ads = ads_.CurrentOption() == 1;
    // Rounded, because a slider value of 34.9999 would be cut to 34 by a plain cast.
    s.volume = static_cast<int>(std::lround(volume->value()));
    volumeValue_->SetText(std::to_string(s.volume));
    flow_.ChangeSettings(s);
}

void SettingsPanel::Update() {
    // Asked for every frame, so a message from the flow shows without the panel being told.
    if (status_) status_->SetText(flow_.status());
}

void SettingsPanel::OnDestroy() {
    // The screen is an object apart from the one holding this component, so it is destroyed here;
    // it is null if Awake never ran.
    if (root_) gameObject().runtime().Destroy(*root_);
}

} // namespace Skerrow::App
