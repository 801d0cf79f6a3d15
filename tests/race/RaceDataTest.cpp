// The fixed tables, the palette, the clock seed and the static race state.
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <tuple>

#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/scene/Resources.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "race/RaceManager.h"
#include "race/RaceViews.h"

using namespace Skerrow;
using GameType = RaceManager::GameType;
using RaceType = RaceManager::RaceType;

namespace {

// Pins the clock for one test and unpins it after, so no test sees another's moment.
struct PinnedClock {
    explicit PinnedClock(const char* when) { Clock::PinLocalTime(Clock::ParseLocalDateTime(when)); }
    ~PinnedClock() { Clock::PinLocalTime(std::nullopt); }
};

// Restores the static race state (it outlives scenes, and tests share one process).
struct RaceStateGuard {
    // Tests that also use a Runtime declare this guard first, so it runs after the boats are gone
    // and drops the RaceData that still points at them. Resetting the palette makes the next user
    // load it again instead of getting one left over from a test swatch.
    ~RaceStateGuard() {
        RaceManager::RaceData.reset();
        RaceManager::RaceStarted = false;
        RaceManager::RaceTime = 0;
        RaceManager::raceStarted.RemoveAll();
        ConstantData::ResetPalette();
    }
};

// The display and the spectator camera arrive with later work; these stand-ins only record the
// calls the race makes on them.
struct RecordingDisplay : RaceDisplay {
    // Counted instead of flagged, so a test can also tell that a second call did not come.
    int matchEnds = 0;
    void Setup(int) override {}
    void MatchEnd() override { ++matchEnds; }
    void UpdatePlaceCounter(int) override {}
    void UpdateSpeed(float) override {}
    void UpdateLapCounter(int) override {}
    void UpdateCheckPoint(int) override {}
};
struct RecordingCamera : SpectatorCamera {
    int enables = 0;
    void EnableSpectatorMode() override { ++enables; }
};

} // namespace

// The level table holds one name, so index 0 is good and both neighbours, 1 and -1, must throw
// instead of reading outside the table.
TEST(ConstantData, TablesAndLevelName) {
    EXPECT_EQ(ConstantData::GetLevelName(0), "level_Island");
    EXPECT_THROW(ConstantData::GetLevelName(1), std::out_of_range);
    EXPECT_THROW(ConstantData::GetLevelName(-1), std::out_of_range);
    EXPECT_EQ(ConstantData::Laps, (std::array<int, 4>{1, 3, 6, 9}));
    EXPECT_EQ(ConstantData::AiNames.front(), "Ruano");
    EXPECT_EQ(ConstantData::AiNames.back(), "Sevrin");
}

TEST(ConstantData, SeedNowIsThePlainSumOfTheLocalClock) {
    // Year, month, day, hour, minute and second are added with equal weight: 2026 + 12 + 18 + 7 +
    // 53 + 12 = 2128.
    const std::tuple<const char*, int> cases[] = {
        {"2026-12-18T07:53:12", 2128},
        {"2026-01-01T00:00:00", 2028},
        {"2024-02-29T23:59:59", 2024 + 2 + 29 + 23 + 59 + 59},
        // Different moments, same seed: the sum does not tell them apart.
        {"2026-01-02T00:00:00", 2029},
        {"2026-01-01T00:00:01", 2029},
    };
    for (const auto& [when, seed] : cases) {
        // Lives for one pass of the loop, so the clock is unpinned before the next case pins its
        // own moment.
        PinnedClock clock(when);
        EXPECT_EQ(ConstantData::SeedNow(), seed) << when;
    }
}

TEST(Clock, ParsesTheCommandLineFormAndRefusesImpossibleMoments) {
    auto t = Clock::ParseLocalDateTime("2026-12-18T07:53:12");
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, (Clock::LocalDateTime{2026, 12, 18, 7, 53, 12}));
    EXPECT_EQ(Clock::ToString(*t), "2026-12-18T07:53:12");
    // The list covers a month past 12, a 31st in a 30-day month, 29 February outside a leap year,
    // hour 24, minute 60 and fields without zero padding. Parsing has to check the calendar as
    // well as the shape of the text.
    for (const char* bad : {"2026-13-01T00:00:00", "2026-04-31T00:00:00", "2025-02-29T00:00:00",
                            "2026-01-01T24:00:00", "2026-01-01T00:60:00", "2026-1-1T0:0:0", "tomorrow", ""}) {
        // A fresh string for each input, so a message left by an earlier one cannot satisfy the
        // check.
        std::string err;
        EXPECT_FALSE(Clock::ParseLocalDateTime(bad, &err)) << bad;
        EXPECT_NE(err.find("bad date and time"), std::string::npos) << bad;
    }
}

TEST(ConstantData, PaletteReadsTheSwatchBottomRowFirst) {
    RaceStateGuard guard;
    Runtime rt;
    // A 3 x 2 swatch whose cells encode their own (column, row-from-bottom).
    rt.System<Resources>().RegisterImage(ConstantData::kSwatchPath, [] {
        // Red carries ten times the column and green ten times the row, so a colour read back
        // names the cell it came from.
        Image img = Image::Filled(3, 2, ColorRGBA::Black());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                img.SetPixel(
                    x, y,
                    ColorRGBA::FromBytes(static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 10), 0));
        return img;
    });
    // A loaded palette is kept, so it has to be dropped after the swatch is registered; the next
    // access then reads the new image.
    ConstantData::ResetPalette();
    ASSERT_EQ(ConstantData::PaletteSize(), 6);
    // Index = row * width + column, rows counted from the bottom.
    EXPECT_EQ(ConstantData::GetPaletteColor(1), ColorRGBA::FromBytes(10, 0, 0));
    // Index 3 is 1 * 3 + 0, the first column of the second row, hence green 10. Index 5 is 1 * 3 +
    // 2, hence red 20 and green 10.
    EXPECT_EQ(ConstantData::GetPaletteColor(3), ColorRGBA::FromBytes(0, 10, 0));
    EXPECT_EQ(ConstantData::GetPaletteColor(5), ColorRGBA::FromBytes(20, 10, 0));
    // Six cells give indices 0 to 5; the size itself and -1 are refused, not wrapped or clamped.
    EXPECT_THROW(ConstantData::GetPaletteColor(6), std::out_of_range);
    EXPECT_THROW(ConstantData::GetPaletteColor(-1), std::out_of_range);
}

TEST(ConstantData, RandomPaletteDrawsRepeatWithinASecondAndReseedTheGenerator) {
    RaceStateGuard guard;
    ConstantData::ResetPalette();
    // The seed comes from the clock, so without a pinned second the two draws below could fall on
    // either side of a tick and differ.
    PinnedClock clock("2026-12-18T07:53:12");
    Random::InitState(42);
    const Random::State before = Random::GetState();
    const ColorRGBA first = ConstantData::GetRandomPaletteColor();
    const Random::State after = Random::GetState();
    // Putting the earlier state back makes the second call draw the same r. With the same second
    // on the clock it must then give the same colour and leave the same state.
    Random::SetState(before);
    EXPECT_EQ(ConstantData::GetRandomPaletteColor(), first);
    EXPECT_EQ(Random::GetState(), after);

    // Every draw reseeds from SeedNow() + r, r in 0..999: the state after a draw is one of those
    // 1000 seeds advanced by the one palette draw.
    bool matched = false;
    // The pinned moment sums to 2128, so the candidates are seeds 2128 to 3127.
    for (int r = 0; r < 1000 && !matched; ++r) {
        Random::InitState(ConstantData::SeedNow() + r);
        // The result is dropped on purpose; the call is there to move the generator on from its
        // seed, as the palette pick does.
        Random::Range(0, ConstantData::PaletteSize());
        matched = Random::GetState() == after;
    }
    EXPECT_TRUE(matched);
}

TEST(ConstantData, OneColourPaletteAndMissingSwatchFallBack) {
    RaceStateGuard guard;
    Runtime rt;
    const ColorRGBA teal = ColorRGBA::FromBytes(0, 128, 128);
    rt.System<Resources>().RegisterImage(ConstantData::kSwatchPath,
                                         [&] { return Image::Filled(1, 1, teal); });
    ConstantData::ResetPalette();
    // Whatever the reseeding gives, a palette of one entry leaves index 0 as the sole choice.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ConstantData::GetRandomPaletteColor(), teal);
    EXPECT_EQ(ConstantData::GetPaletteColor(0), teal);

    // An empty image is no palette: logged, and liveries fall back to white instead of failing.
    rt.System<Resources>().RegisterImage(ConstantData::kSwatchPath, [] { return Image{}; });
    ConstantData::ResetPalette();
    // The fallback is a palette of one white entry, not of none, so a random draw still has an
    // index to pick.
    EXPECT_EQ(ConstantData::PaletteSize(), 1);
    EXPECT_EQ(ConstantData::GetRandomPaletteColor(), ColorRGBA::White());
}

TEST(ConstantData, ShippedSwatchIsAPaletteOfDistinctOpaqueColours) {
    RaceStateGuard guard;
    ConstantData::ResetPalette(); // no runtime: read from content/
    const int n = ConstantData::PaletteSize();
    ASSERT_GE(n, 16);
    // The set drops repeated colours, so its size matches the palette's only when no two entries
    // share red, green and blue. Alpha stays out of the key because the loop checks it separately.
    std::set<std::tuple<float, float, float>> distinct;
    for (int i = 0; i < n; ++i) {
        const ColorRGBA c = ConstantData::GetPaletteColor(i);
        EXPECT_EQ(c.a, 1.0f) << i;
        distinct.insert({c.r, c.g, c.b});
    }
    EXPECT_EQ(static_cast<int>(distinct.size()), n);
}

TEST(RaceManager, FreshRaceAndEmptyBoatData) {
    const RaceManager::Race race;
    EXPECT_EQ(race.game, GameType::Singleplayer);
    EXPECT_EQ(race.type, RaceType::Race);
    // The default count does not fill the roster: boats stays empty until SetGameType builds it.
    EXPECT_EQ(race.boatCount, 4);
    EXPECT_EQ(race.laps, 3);
    EXPECT_FALSE(race.reversed);
    EXPECT_TRUE(race.level.empty());
    EXPECT_TRUE(race.boats.empty());

    const BoatData d;
    EXPECT_TRUE(d.boatName.empty());
    EXPECT_TRUE(d.boatPrefab.empty());
    // Zero alpha means no livery has been given yet; the roster test relies on this to see that
    // computer boats received one.
    EXPECT_EQ(d.livery.primaryColor, ColorRGBA(0, 0, 0, 0));
    EXPECT_EQ(d.livery.trimColor, ColorRGBA(0, 0, 0, 0));
    EXPECT_FALSE(d.human);
    EXPECT_EQ(d.Boat, nullptr);
    EXPECT_EQ(d.BoatObject, nullptr);
}

TEST(RaceManager, LapCountPerRaceType) {
    RaceStateGuard guard;
    RaceManager::RaceData.reset();
    // Without race data there are no laps to read, and -1 says so instead of a null pointer being
    // followed.
    EXPECT_EQ(RaceManager::GetLapCount(), -1);
    RaceManager::RaceData = std::make_shared<RaceManager::Race>();
    EXPECT_EQ(RaceManager::GetLapCount(), 3);
    RaceManager::RaceData->laps = 9;
    EXPECT_EQ(RaceManager::GetLapCount(), 9);
    // laps is still 9 here, so the -1 comes from the race type and not from an unset field.
    RaceManager::RaceData->type = RaceType::PointToPoint;
    EXPECT_EQ(RaceManager::GetLapCount(), -1);
    RaceManager::RaceData->type = RaceType::TimeTrial;
    EXPECT_EQ(RaceManager::GetLapCount(), -1);
}

TEST(RaceManager, BoatFinishedShowsTheEndOnlyForTheSinglePlayersOwnBoat) {
    RaceStateGuard guard;
    Runtime rt;
    auto& boatObject = rt.CreateObject("player");
    Boat& boat = boatObject.AddComponent<Boat>();
    RecordingDisplay display;
    RecordingCamera camera;
    boat.RaceUi = &display;
    // The boat and the camera registration refer to these locals, so both are detached again
    // before the test ends.
    SpectatorCamera::Register(&camera);

    RaceManager::RaceData = std::make_shared<RaceManager::Race>();
    // Positions 1 to 3 keep a null Boat, so the finish of boat 2 also shows that a computer boat's
    // entry needs no controller.
    RaceManager::RaceData->boats.resize(4);
    RaceManager::RaceData->boats[0].SetController(&boatObject, &boat);

    RaceManager::BoatFinished(2); // a computer boat: nothing for the player to see
    EXPECT_EQ(display.matchEnds, 0);
    EXPECT_EQ(camera.enables, 0);
    RaceManager::BoatFinished(0);
    EXPECT_EQ(display.matchEnds, 1);
    EXPECT_EQ(camera.enables, 1);

    // The counters already stand at 1 from the single-player finish and must stay there for the
    // other four types.
    for (GameType other :
         {GameType::LocalMultiplayer, GameType::Multiplayer, GameType::Spectator, GameType::Benchmark}) {
        RaceManager::RaceData->game = other;
        RaceManager::BoatFinished(0);
    }
    EXPECT_EQ(display.matchEnds, 1);
    EXPECT_EQ(camera.enables, 1);

    // The cast lets a value outside the enumerators into the race data; BoatFinished is what
    // rejects it.
    RaceManager::RaceData->game = static_cast<GameType>(7);
    EXPECT_THROW(RaceManager::BoatFinished(0), std::out_of_range);

    // No display and no camera (headless): the finish is a safe no-op.
    SpectatorCamera::Unregister(&camera);
    boat.RaceUi = nullptr;
    RaceManager::RaceData->game = GameType::Singleplayer;
    EXPECT_NO_THROW(RaceManager::BoatFinished(0));

    // An empty roster and no race at all are told apart: the first makes position 0 invalid and
    // throws, the second is ignored.
    RaceManager::RaceData->boats.clear();
    EXPECT_THROW(RaceManager::BoatFinished(0), std::out_of_range);
    RaceManager::RaceData.reset();
    EXPECT_NO_THROW(RaceManager::BoatFinished(0));
}
