/*
 * Turns UI template files into object templates that can be instantiated by address.
 * RegisterRaceUi loads each file once, up front; the registered builder then creates the widgets
 * under a given root and binds components to them by name. The addresses must match those that
 * users ask for, such as the default marker and row names in RaceUI, and the widget names must
 * match the files.
 */
#include "ui/RaceUiContent.h"

#include <memory>

#include "platform/core/Log.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Ui.h"
#include "ui/LoadingScreen.h"
#include "ui/PlayerMapMarker.h"
#include "ui/PlayerMarker.h"
#include "ui/RaceHints.h"
#include "ui/RaceStatsPlayer.h"
#include "ui/RaceUI.h"
#include "ui/TouchStick.h"

namespace Skerrow::UI {
namespace {

// Turns a UiTemplateError into a log entry and null, so one bad file costs only its own template;
// other exceptions pass through.
std::shared_ptr<UiTemplate> LoadTemplate(const std::string& file) {
    try {
        return std::make_shared<UiTemplate>(
            UiTemplate::Load(Resources::ContentPath("ui/" + file).string(), "ui/" + file));
    } catch (const UiTemplateError& e) {
        Log::Error(std::string("race HUD: ") + e.what());
        return nullptr;
    }
}

// For widgets a layout is expected to have: a missing one is logged but still returned as null, so
// the components must test their pointers.
template <class T>
T* Find(GameObject& root, const char* name) {
    T* t = FindUi<T>(root, name);
    if (!t) Log::Warning(std::string("race HUD: the template has no ") + name);
    return t;
}

void BindRaceUi(GameObject& root) {
    RaceUI& ui = root.AddComponent<RaceUI>();
    ui.lapCounter = Find<Label>(root, "lapCounter");
    ui.positionNumber = Find<Label>(root, "positionNumber");
    ui.timeTotal = Find<Label>(root, "timeTotal");
    ui.timeLap = Find<Label>(root, "timeLap");
    ui.speedText = Find<Label>(root, "speedText");
    ui.speedFormatText = Find<Label>(root, "speedFormatText");
    ui.map = Find<RectTransform>(root, "map");
    ui.gameplayUi = FindUi(root, "gameplayUi");
    ui.raceStat = FindUi(root, "raceStat");
    ui.matchEnd = FindUi(root, "matchEnd");
    ui.continueButton = Find<Button>(root, "continue");
    // The handler holds a reference to ui, which works because the button sits in the tree under
    // the root that owns ui.
    if (ui.continueButton) ui.continueButton->onClick.Add([&ui] { ui.FinishMatch(); });

    RaceHints& hints = root.AddComponent<RaceHints>();
    hints.countdown = Find<Label>(root, "countdown");
    hints.wrongWay = FindUi(root, "wrongWay");
    hints.missedCheckpoint = FindUi(root, "missedCheckpoint");
    hints.resetHint = FindUi(root, "resetHint");
    hints.paused = FindUi(root, "paused");
    hints.nextGate = Find<RectTransform>(root, "nextGate");
    hints.nextGateArrow = Find<Label>(root, "nextGateArrow");
    hints.nextGateDistance = Find<Label>(root, "nextGateDistance");
    for (const char* panel : {"lapBox", "placeBox", "timeBox", "speedBox", "mapFrame", "stick"})
        if (auto* r = FindUi<RectTransform>(root, panel))
            hints.keepClear.push_back(r); // some layouts lack one
    // RaceUI::Setup hands the boat to the hints through this pointer; without it they would get
    // none.
    ui.hints = &hints;
    // The touch layout's steering stick.
    if (GameObject* stick = FindUi(root, "stick")) {
        TouchStick& t = stick->AddComponent<TouchStick>();
        // Searched from the stick rather than the root, and without a warning, since TouchStick
        // copes with a null knob.
        t.knob = FindUi<UiImage>(*stick, "knob");
    }
}

void Register(Assets& assets, const std::string& address, const std::string& file,
              void (*bind)(GameObject&)) {
    auto t = LoadTemplate(file);
    if (!t) return;
    // The lambda shares ownership of the parsed template, keeping it alive for later builds after
    // this function returns. bind is a plain function pointer, so the lambdas passed to Register
    // cannot capture anything.
    assets.RegisterTemplate(address, [t, bind](GameObject& root) {
        // Must come before bind, which looks up the widgets this creates.
        t->BuildInto(root);
        bind(root);
    });
}

} // namespace

void RegisterRaceUi(Assets& assets) {
    Register(assets, kRaceUiTemplate, "race_pointer.json", BindRaceUi);
    Register(assets, kRaceUiTouchTemplate, "race_touch.json", BindRaceUi);
    Register(assets, "PlayerMarker", "player_marker.json", [](GameObject& root) {
        PlayerMarker& m = root.AddComponent<PlayerMarker>();
        m.placeText = Find<Label>(root, "place");
        m.nameText = Find<Label>(root, "name");
    });
    Register(assets, "PlayerMapMarker", "player_map_marker.json", [](GameObject& root) {
        PlayerMapMarker& m = root.AddComponent<PlayerMapMarker>();
        m.primary = Find<UiImage>(root, "primary");
        m.secondary = Find<UiImage>(root, "secondary");
    });
    // "place" is also a widget name in the name tag; the two do not clash because each search
    // starts at its own instance's root.
    Register(assets, "RaceStatsPlayer", "race_stats_player.json", [](GameObject& root) {
        RaceStatsPlayer& r = root.AddComponent<RaceStatsPlayer>();
        r.place = Find<Label>(root, "place");
        r.playerName = Find<Label>(root, "playerName");
        r.boatType = Find<Label>(root, "boatType");
        r.bestLap = Find<Label>(root, "bestLap");
        r.time = Find<Label>(root, "time");
    });
    Register(assets, kLoadingScreenTemplate, "loading.json", [](GameObject& root) {
        LoadingScreen& l = root.AddComponent<LoadingScreen>();
        l.levelName = Find<Label>(root, "level");
        l.status = Find<Label>(root, "status");
        l.bar = Find<RectTransform>(root, "barFill");
    });
}

} // namespace Skerrow::UI
