#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Runtime.h"
#include "platform/render/MeshRenderer.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "race/RaceManager.h"
#include "ui/ColorSelector.h"
#include "ui/EnumSelector.h"
#include "ui/MainMenuHelper.h"
#include "ui/MenuChoices.h"

using namespace Skerrow;
using namespace Skerrow::UI;
namespace fs = std::filesystem;
using Testing::TempDir;

namespace {

struct Recorder {
    std::vector<int> calls;
    std::string shown;
};

EnumSelector ThreeOptions(bool loop, Recorder& rec) {
    EnumSelector s;
    s.options = {"a", "b", "c"};
    s.loop = loop;
    s.text = [&rec](const std::string& t) { rec.shown = t; };
    s.AddListener([&rec](int i) { rec.calls.push_back(i); });
    return s;
}

bool Logged(const std::string& part) {
    for (const auto& e : Log::Entries())
        if (e.text.find(part) != std::string::npos) return true;
    return false;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A menu scene's worth of state: a race session with three hulls, the menu's selectors, three
/// preview models (a renderer each, one on an inactive child) and the helper bound to them.
struct Menu {
    Runtime rt;
    EnumSelector level, laps, reverse, hull;
    ColorSelector primary, trim;
    MainMenuHelper* helper = nullptr;
    std::vector<MeshRenderer*> renderers;

    explicit Menu(Prefs* prefs) {
        GameObject& session = rt.CreateObject("RaceManager");
        session.AddComponent<RaceManager>().boats = {"hull/a", "hull/b", "hull/c"};
        level.options = {"Island"};
        laps.options = {"1", "3", "6", "9"};
        laps.startOption = 1;
        reverse.options = {"Forward", "Reversed"};
        hull.options = {"A", "B", "C"};
        primary.startOption = 7;
        for (auto* s : {&level, &laps, &reverse, &hull})
            s->Awake();
        primary.Awake();
        trim.Awake();
        GameObject& menu = rt.CreateObject("Menu");
        menu.SetActive(false);
        helper = &menu.AddComponent<MainMenuHelper>();
        helper->levelSelector = &level;
        helper->lapSelector = &laps;
        helper->reverseSelector = &reverse;
        helper->boatHullSelector = &hull;
        helper->boatPrimaryColorSelector = &primary;
        helper->boatTrimColorSelector = &trim;
        helper->prefs = prefs;
        for (int i = 0; i < 3; ++i) {
            GameObject& model = rt.CreateObject("Preview " + std::to_string(i));
            GameObject& part = rt.CreateObject("Part");
            part.transform().SetParent(&model.transform(), false);
            if (i == 2) part.SetActive(false);
            auto& r = part.AddComponent<MeshRenderer>();
            r.SetSharedMaterial(std::make_shared<Material>(nullptr, "Hull"));
            renderers.push_back(&r);
            helper->boatMeshes.push_back(&model);
        }
        menu.SetActive(true);
    }
    ~Menu() {
        RaceManager::RaceData.reset();
        RaceManager::raceStarted.RemoveAll();
    }
};

} // namespace

// The range rule at both ends, with and without wrapping: listeners hear every step, also a step
// that a stop left where it was; a written index is brought into range the same way.
TEST(Selectors, WrapAndClampAtTheEndsAndListenersHearEveryChange) {
    struct Case {
        bool loop;
        int from;
        const char* op; // "next", "prev", or "set" with `value`
        int value;
        int expected;
    };
    const Case cases[] = {
        {true, 2, "next", 0, 0},  {true, 0, "prev", 0, 2},  {false, 2, "next", 0, 2},
        {false, 0, "prev", 0, 0}, {true, 0, "set", 7, 1},   {false, 0, "set", 7, 2},
        {true, 0, "set", -1, 2},  {false, 1, "set", -5, 0}, {true, 1, "set", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " from " + std::to_string(c.from) +
                     (c.loop ? " looping" : " stopping"));
        Recorder rec;
        EnumSelector s = ThreeOptions(c.loop, rec);
        s.SetCurrentOption(c.from);
        rec.calls.clear();
        if (std::string(c.op) == "next")
            s.NextOption();
        else if (std::string(c.op) == "prev")
            s.PreviousOption();
        else
            s.SetCurrentOption(c.value);
        EXPECT_EQ(s.CurrentOption(), c.expected);
        EXPECT_EQ(rec.calls, std::vector<int>{c.expected});
        EXPECT_EQ(rec.shown, s.options[static_cast<size_t>(c.expected)]);
    }

    // The colour selector steps over the palette the same way and shows its colour and index.
    ConstantData::ResetPalette();
    ColorSelector colour;
    float slider = -1;
    std::vector<int> heard;
    colour.colorSlider = [&slider](float v) { slider = v; };
    colour.AddListener([&heard](int i) { heard.push_back(i); });
    const int n = colour.count();
    ASSERT_EQ(n, 32);
    colour.loop = true;
    colour.SetCurrentOption(n - 1);
    colour.NextOption();
    EXPECT_EQ(colour.CurrentOption(), 0);
    EXPECT_EQ(colour.value, ConstantData::GetPaletteColor(0));
    colour.loop = false;
    colour.PreviousOption();
    EXPECT_EQ(colour.CurrentOption(), 0);
    colour.SetCurrentColor(12.9f); // the slider's value, truncated
    EXPECT_EQ(colour.CurrentOption(), 12);
    EXPECT_EQ(slider, 12.0f);
    EXPECT_EQ(heard, (std::vector<int>{n - 1, 0, 0, 12}));
}

// Created, a selector shows its configured start option without calling anyone, and a later
// creation does not undo an option already set.
TEST(Selectors, StartOptionShownOnceWithoutListeners) {
    Recorder rec;
    EnumSelector s = ThreeOptions(false, rec);
    s.startOption = 2;
    s.Awake();
    EXPECT_EQ(s.CurrentOption(), 2);
    EXPECT_EQ(rec.shown, "c");
    EXPECT_TRUE(rec.calls.empty());
    s.SetCurrentOption(0);
    s.Awake();
    EXPECT_EQ(s.CurrentOption(), 0);
}

// The race choices go into the description: lap options 0..3 give 1, 3, 6, 9 laps; only option 1
// reverses; without a description the setters do nothing.
TEST(MainMenu, RaceSelectorsWriteTheDescription) {
    Menu m(nullptr);
    MainMenuHelper::SetLaps(2);
    MainMenuHelper::SetReverse(1);
    EXPECT_FALSE(RaceManager::RaceData) << "a setter made a description";

    m.helper->SetupSingleplayerGame();
    ASSERT_TRUE(RaceManager::RaceData);
    const int expectedLaps[] = {1, 3, 6, 9};
    for (int i = 0; i < 4; ++i) {
        m.laps.SetCurrentOption(i);
        EXPECT_EQ(RaceManager::RaceData->laps, expectedLaps[i]) << "lap option " << i;
    }
    for (auto [option, reversed] : {std::pair{1, true}, {0, false}, {2, false}}) {
        MainMenuHelper::SetReverse(option);
        EXPECT_EQ(RaceManager::RaceData->reversed, reversed) << "direction option " << option;
    }
    m.level.SetCurrentOption(0);
    EXPECT_EQ(RaceManager::RaceData->level, "level_Island");

    m.helper->SetupSpectatorGame();
    ASSERT_EQ(RaceManager::RaceData->boats.size(), 4u);
    for (const BoatData& d : RaceManager::RaceData->boats)
        EXPECT_FALSE(d.human);
}

// With nothing stored the player's boat takes the widgets' choices; a stored choice wins over a
// widget changed since (unless it is out of range); the preview shows the chosen hull only and
// every model, shown or hidden, wears the chosen colours.
TEST(MainMenu, PlayerBoatFromWidgetsOrStoredValuesAndThePreviewFollows) {
    const fs::path dir = TempDir("menu-helper");
    Prefs prefs(dir / "prefs.json");
    Menu m(&prefs);
    m.helper->boatName = "  Marit ";
    m.hull.SetCurrentOption(1);
    m.primary.SetCurrentOption(21);
    m.trim.SetCurrentOption(4);
    m.helper->SetupSingleplayerGame();
    const BoatData& boat = RaceManager::RaceData->boats.at(0);
    EXPECT_TRUE(boat.human);
    EXPECT_EQ(boat.boatName, "Marit");
    EXPECT_EQ(boat.boatPrefab, "hull/b");
    EXPECT_EQ(boat.livery.primaryColor, ConstantData::GetPaletteColor(21));
    EXPECT_EQ(boat.livery.trimColor, ConstantData::GetPaletteColor(4));
    EXPECT_FALSE(fs::exists(dir / "prefs.json")) << "setting up a race wrote the preferences";

    // The preview: hull 1 shown, all three painted, the inactive part too.
    EXPECT_FALSE(m.helper->boatMeshes[0]->activeSelf());
    EXPECT_TRUE(m.helper->boatMeshes[1]->activeSelf());
    EXPECT_FALSE(m.helper->boatMeshes[2]->activeSelf());
    for (MeshRenderer* r : m.renderers) {
        EXPECT_EQ(r->material()->GetColor(Boat::LiveryPrimary), ConstantData::GetPaletteColor(21));
        EXPECT_EQ(r->material()->GetColor(Boat::LiveryTrim), ConstantData::GetPaletteColor(4));
    }

    prefs.SetInt(kBoatTypePref, 2);
    prefs.SetInt(kBoatPrimaryColorPref, 99); // out of range: the widget's colour stays
    m.hull.SetCurrentOption(0);
    Log::Clear();
    m.helper->SetupSingleplayerGame();
    EXPECT_EQ(RaceManager::RaceData->boats.at(0).boatPrefab, "hull/c");
    EXPECT_EQ(RaceManager::RaceData->boats.at(0).livery.primaryColor, ConstantData::GetPaletteColor(21));
    EXPECT_TRUE(Logged("BOAT_PRIMARY_COLOR = 99"));
}

// Names: any UTF-8, trimmed, 16 characters at most, control characters and broken bytes dropped.
TEST(MainMenu, NamesAreCleaned) {
    const std::pair<const char*, const char*> cases[] = {
        {"  Marit  ", "Marit"},
        {"", ""},
        {" \t\n ", ""},
        {"Ann\x1b[2J\nMarie", "Ann[2JMarie"},
        {"\xc3\x98ystein \xe6\xb5\xb7\xe9\xb8\xa5 \xf0\x9f\x9a\xa4",
         "\xc3\x98ystein \xe6\xb5\xb7\xe9\xb8\xa5 \xf0\x9f\x9a\xa4"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9"},
        {"fifteen chars a  b", "fifteen chars a"}, // the cut leaves no trailing blank
        {"bad\xff\xc3tail\xc2\x85", "badtail"},    // stray bytes, a C1 control
    };
    for (auto [raw, clean] : cases)
        EXPECT_EQ(CleanName(raw), clean) << "from \"" << raw << "\"";
}

// The menu's choices survive the game: saved through the store under $XDG_CONFIG_HOME, read
// back by a new store, they put the same values into fresh widgets. Bad stored values are
// brought into range with one warning each and the file is left as it was; saving unchanged
// choices does not write.
TEST(MainMenu, ChoicesRoundTripThroughTheXdgFile) {
    const fs::path config = TempDir("menu-xdg");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const fs::path file = config / "skerrow" / "prefs.json";
    {
        Prefs prefs(Prefs::DefaultPath());
        Menu m(&prefs);
        m.helper->boatName = "\xc3\x98ystein";
        m.hull.SetCurrentOption(2);
        m.primary.SetCurrentOption(30);
        m.trim.SetCurrentOption(3);
        m.laps.SetCurrentOption(3);
        m.reverse.SetCurrentOption(1);
        EXPECT_TRUE(m.helper->SaveBoatPrefs());
    }
    ASSERT_TRUE(fs::exists(file));
    {
        Prefs prefs(Prefs::DefaultPath());
        Menu m(&prefs);
        m.helper->LoadBoatValues();
        EXPECT_EQ(m.helper->boatName, "\xc3\x98ystein");
        EXPECT_EQ(m.hull.CurrentOption(), 2);
        EXPECT_EQ(m.primary.CurrentOption(), 30);
        EXPECT_EQ(m.trim.CurrentOption(), 3);
        EXPECT_EQ(m.laps.CurrentOption(), 3);
        EXPECT_EQ(m.reverse.CurrentOption(), 1);
        EXPECT_TRUE(m.helper->boatMeshes[2]->activeSelf());
        const auto before = fs::last_write_time(file);
        EXPECT_TRUE(m.helper->SaveBoatPrefs());
        EXPECT_EQ(fs::last_write_time(file), before) << "unchanged choices were written again";
    }

    // A hand-edited file: wrong types, values out of range.
    const std::string bad = R"({"version": 1, "strings": {"PLAYER_NAME": "\u0007\u0007"},
        "ints": {"BOAT_TYPE": 5, "BOAT_PRIMARY_COLOR": -3, "BOAT_TRIM_COLOR": 32, "RACE_LAPS": 4,
                 "RACE_REVERSED": 7, "RACE_LEVEL": 2}})";
    { std::ofstream(file) << bad; }
    {
        Prefs prefs(Prefs::DefaultPath());
        Menu m(&prefs);
        Log::Clear();
        m.helper->LoadBoatValues();
        EXPECT_EQ(m.helper->boatName, kDefaultName);
        EXPECT_EQ(m.hull.CurrentOption(), 0);
        EXPECT_EQ(m.primary.CurrentOption(), 7);
        EXPECT_EQ(m.trim.CurrentOption(), 0);
        EXPECT_EQ(m.laps.CurrentOption(), 1);
        EXPECT_EQ(m.reverse.CurrentOption(), 0);
        int warnings = 0;
        for (const auto& e : Log::Entries())
            warnings += e.level == Log::Level::Warning;
        EXPECT_EQ(warnings, 7) << "one warning per bad key";
        EXPECT_EQ(ReadFile(file), bad) << "reading bad values rewrote the file";
    }
    // A file of the wrong shape is set aside, the menu starts from its defaults.
    { std::ofstream(file) << R"(["not", "an", "object"])"; }
    {
        Prefs prefs(Prefs::DefaultPath());
        Menu m(&prefs);
        m.helper->LoadBoatValues();
        EXPECT_EQ(m.hull.CurrentOption(), 0);
        EXPECT_EQ(m.laps.CurrentOption(), 1);
    }
    unsetenv("XDG_CONFIG_HOME");
}

// A store that cannot write (a read-only folder, a full disk) says so and keeps the values: the
// menu goes on with them, and the next save tries again.
TEST(MainMenu, FailedSaveIsReportedAndTheChoicesKept) {
    // A folder where the temporary file would go fails the write for root too.
    const fs::path dir = TempDir("menu-readonly");
    Prefs prefs(dir / "prefs.json");
    Menu m(&prefs);
    fs::create_directory(dir / "prefs.json.tmp");
    m.hull.SetCurrentOption(1);
    Log::Clear();
    EXPECT_FALSE(m.helper->SaveBoatPrefs());
    EXPECT_TRUE(prefs.saveFailed());
    EXPECT_TRUE(Logged("could not save preferences"));
    EXPECT_EQ(prefs.GetInt(kBoatTypePref, -1), 1);
    fs::remove(dir / "prefs.json.tmp");
    EXPECT_TRUE(m.helper->SaveBoatPrefs()) << "nothing changed, yet the failed write is still owed";
    EXPECT_FALSE(prefs.saveFailed());
    EXPECT_EQ(Prefs(dir / "prefs.json").GetInt(kBoatTypePref, -1), 1);
}

// A process killed while it saves leaves the old file or the new one, never a broken one.
TEST(MainMenu, KilledDuringSavesLeavesOldOrNewFile) {
    const fs::path dir = TempDir("menu-kill");
    const fs::path file = dir / "prefs.json";
    RaceChoice a, b;
    b.name = "Second";
    b.hull = 2;
    {
        Prefs p(file);
        ASSERT_TRUE(SaveRaceChoice(p, a));
    }
    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Log::SetQuiet(true);
            Prefs p(file);
            for (int i = 0;; ++i)
                SaveRaceChoice(p, i % 2 ? a : b);
        }
        ::usleep(2000 + 1500 * round);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto j = nlohmann::json::parse(ReadFile(file), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "round " << round << ": a broken file";
        const std::string name = j["strings"]["PLAYER_NAME"];
        EXPECT_TRUE(name == a.name || name == b.name) << name;
        EXPECT_EQ(j["ints"]["BOAT_TYPE"].get<int>(), name == b.name ? 2 : 0);
    }
}
