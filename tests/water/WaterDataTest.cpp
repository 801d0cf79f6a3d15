/*
 * Checks the water's surface and settings data: their defaults, loading them from asset files, and
 * reading them from JSON text. Parse turns a literal into a node for FromJson, while Load starts
 * from a file name. Input that can't be used leaves the defaults in place and adds one log entry.
 * The log is shared static state, so a check that counts entries clears it first.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/scene/DataFile.h"
#include "water/data/WaterSettingsData.h"
#include "water/data/WaterSurfaceData.h"

using namespace WaterSystem::Data;
using Skerrow::DataNode;
using Skerrow::Vec2;

namespace {
// Malformed text fails the test without ending it: the caller gets an empty node in place of an
// empty optional.
DataNode Parse(const char* text) {
    auto v = DataNode::Parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(DataNode{});
}
} // namespace

TEST(WaterData, DefaultsAndTheOmniFlag) {
    // The last argument is a bool, but it is stored as a float, 0 or 1.
    EXPECT_EQ(Wave(1, 0, 10, Vec2{0, 0}, false).onmiDir, 0.0f);
    EXPECT_EQ(Wave(1, 0, 10, Vec2{0, 0}, true).onmiDir, 1.0f);
    const WaterSurfaceData s;
    EXPECT_FALSE(s._customWaves);
    EXPECT_EQ(s.randomSeed, 3234);
    EXPECT_EQ(s._basicWaveSettings.numWaves, 6);
    EXPECT_EQ(s._basicWaveSettings.amplitude, 1.5f);
    EXPECT_EQ(s._waterMaxVisibility, 40.0f);
    EXPECT_FLOAT_EQ(s._foamSettings.basicFoam.Evaluate(0.25f), 0.0f);
    EXPECT_FLOAT_EQ(s._foamSettings.liteFoam.Evaluate(0.4f), 1.0f);
    const WaterSettingsData w;
    EXPECT_EQ(w.refType, ReflectionType::PlanarReflection);
    EXPECT_EQ(w.planarSettings.m_ResolutionMultiplier,
              WaterSystem::PlanarReflections::ResolutionMulltiplier::Third);
    EXPECT_FLOAT_EQ(w.planarSettings.m_ClipPlaneOffset, 0.07f);
}

TEST(WaterData, IslandAssetsLoadCleanly) {
    Skerrow::Log::SetQuiet(true);
    // Entries left by earlier tests would make the emptiness check below fail.
    Skerrow::Log::Clear();
    const auto surface = WaterSurfaceData::Load("water/IslandSurfaceData.json");
    const auto settings = WaterSettingsData::Load("water/IslandWaterSettings.json");
    // The message is evaluated only when the check fails, so front() is called only when there is
    // an entry.
    EXPECT_TRUE(Skerrow::Log::Entries().empty()) << Skerrow::Log::Entries().front().text;
    EXPECT_EQ(surface->randomSeed, 3234);
    EXPECT_EQ(surface->_basicWaveSettings.direction, 45.0f);
    // This shows that the file was read, because the default amplitude is 1.5; the seed 3234 is
    // the same as its default.
    EXPECT_EQ(surface->_basicWaveSettings.amplitude, 0.8f);
    EXPECT_EQ(surface->_basicWaveSettings.wavelength, 16.0f);
    EXPECT_NE(surface->_absorptionRamp.Evaluate(1).b, 1.0f); // a real ramp, not the white default
    EXPECT_EQ(settings->refType, ReflectionType::PlanarReflection);
    // Every bit is set, so all layers are reflected.
    EXPECT_EQ(settings->planarSettings.m_ReflectLayers, ~0u);
}

TEST(WaterData, BadFilesAndFieldsAreLoggedAndKeepTheDefaults) {
    Skerrow::Log::SetQuiet(true);
    // Each message names the file and the field by its path from the document's root.
    struct Case {
        const char* json;
        const char* what;
        const char* names;
    };
    // A value of the wrong type or shape is reported as a quoted field, while a number out of
    // range, such as -3, is reported by its bare path. An error inside an array or a ramp names
    // the enclosing field: a bad wave is reported as '_waves', without an index.
    for (const Case& c :
         {Case{R"({"randomSeed": "many"})", "a string seed", "test.json: field 'randomSeed'"},
          Case{R"({"randomSeed": 1.5})", "a fractional seed", "test.json: field 'randomSeed'"},
          Case{R"({"_waterMaxVisibility": -3})", "negative visibility", "test.json: _waterMaxVisibility"},
          Case{R"({"_basicWaveSettings": {"numWaves": -2}})", "a negative wave count",
               "test.json: field '_basicWaveSettings.numWaves'"},
          Case{R"({"_waves": [{"amplitude": 1}]})", "a wave without its fields", "test.json: field '_waves'"},
          Case{R"({"_absorptionRamp": {"colorKeys": [{"time": 0, "color": [1, 0]}]}})", "a short colour",
               "test.json: field '_absorptionRamp'"},
          Case{R"({"_foamSettings": {"basicFoam": [[0.1]]}})", "a key without a value",
               "test.json: field '_foamSettings.basicFoam'"},
          Case{R"([1, 2, 3])", "not an object", "test.json: not a JSON object"}}) {
        Skerrow::Log::Clear();
        const WaterSurfaceData d = WaterSurfaceData::FromJson(Parse(c.json), "test.json");
        // Stops the test here if the count is wrong, because the next line reads entry 0.
        ASSERT_EQ(Skerrow::Log::Entries().size(), 1u) << c.what;
        EXPECT_NE(Skerrow::Log::Entries()[0].text.find(c.names), std::string::npos)
            << c.what << ": " << Skerrow::Log::Entries()[0].text;
        // The bad value is dropped, not converted: a seed of 1.5 leaves 3234 and does not become
        // 1.
        EXPECT_EQ(d.randomSeed, 3234) << c.what;
        EXPECT_EQ(d._waterMaxVisibility, 40.0f) << c.what;
        EXPECT_EQ(d._basicWaveSettings.numWaves, 6) << c.what;
        // A wave that lacks required fields is not kept half filled; the list stays empty.
        EXPECT_TRUE(d._waves.empty()) << c.what;
    }
    Skerrow::Log::Clear();
    // 7 matches no reflection type, so the default stays and one entry is logged.
    EXPECT_EQ(WaterSettingsData::FromJson(Parse(R"({"refType": 7})"), "s.json").refType,
              ReflectionType::PlanarReflection);
    EXPECT_EQ(Skerrow::Log::Entries().size(), 1u);

    Skerrow::Log::Clear();
    // Load returns an object even when the file can't be read, so it can be dereferenced and holds
    // the defaults.
    EXPECT_EQ(WaterSurfaceData::Load("water/no-such-file.json")->randomSeed, 3234);
    ASSERT_EQ(Skerrow::Log::Entries().size(), 1u);
    EXPECT_NE(Skerrow::Log::Entries()[0].text.find("no-such-file.json: cannot read the file"),
              std::string::npos);
}

TEST(WaterData, WavesFromJson) {
    const WaterSurfaceData d = WaterSurfaceData::FromJson(
        Parse(R"({"_customWaves": true, "_waves": [{"amplitude": 0.5, "direction": 30, "wavelength": 12},
                   {"amplitude": 1, "direction": 0, "wavelength": 8, "origin": [5, -6], "omni": true}]})"),
        "w.json");
    ASSERT_EQ(d._waves.size(), 2u);
    EXPECT_TRUE(d._customWaves);
    // The first wave gives neither origin nor omni, and these fall back to (0, 0) and false.
    // Amplitude alone is not enough, as the case above shows.
    EXPECT_EQ(d._waves[0], Wave(0.5f, 30, 12, Vec2{0, 0}, false));
    EXPECT_EQ(d._waves[1], Wave(1, 0, 8, Vec2{5, -6}, true));
}
