// The diagnostics read-outs: their number formats, windows and texts.
#include <gtest/gtest.h>

#include "diagnostics/PerformanceStats.h"

using namespace Skerrow::Diagnostics;

TEST(FormatNumber, MandatoryAndOptionalDigits) {
    const struct {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {16.666, "00.00", "16.67"},   {5.0, "00.00", "05.00"},
        {0.5, "##.00", ".50"},        {60.0, "###.00", "60.00"},
        {1234.5, "##.00", "1234.50"}, {0.004, "##.00", ".00"},
        {-2.5, "00.00", "-02.50"},    {7.0, "0", "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.format), c.text) << c.value << " as " << c.format;
    EXPECT_EQ(FormatGrouped(1234567.891), "1,234,567.89");
    EXPECT_EQ(FormatGrouped(12.3), "12.30");
    EXPECT_EQ(FormatFixed2(1234.5), "1234.50");
}

TEST(PerfomanceStats, KeepsTheLast250FramesAndReadsTheMean) {
    PerfomanceStats stats;
    for (int i = 0; i < 300; ++i)
        stats.Frame(i < 50 ? 0.5f : 1.0f / 60.0f, 123.0e6, std::nullopt);
    EXPECT_EQ(stats.samples().size(), 250u); // the slow early frames have left the window
    EXPECT_EQ(stats.text(), "Total time:16.67ms fps:60.00\nTotal Memory:123.00Mbs\nGPU Memory:n/a\n");
    stats.Frame(1.0f / 60.0f, 0.5e6, 2.0e6);
    EXPECT_NE(stats.text().find("Total Memory:.50Mbs\nGPU Memory:2.00Mbs"), std::string::npos)
        << stats.text();
}

TEST(FPSCounter, CountsWholeSecondsAndCarriesTheRest) {
    FPSCounter fps;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(fps.Frame(0.3f));
    EXPECT_TRUE(fps.Frame(0.3f)); // 1.2 s
    EXPECT_EQ(fps.text(), "4 FPS");
    EXPECT_EQ(fps.frames, 0);
    EXPECT_NEAR(fps.elapsedTime, 0.2f, 1e-5f);
}

TEST(MiniProfiler, GathersForASecondThenAveragesAndIgnoresEachWindowsFirstFrames) {
    // The render-loop marker is unknown here: its line stays at 0.00 whatever the samples say.
    MiniProfiler p({false, true, true, true, true});
    std::array<MiniProfiler::Sample, 5> marks{};
    for (size_t i = 0; i < marks.size(); ++i)
        marks[i] = {1.0 + static_cast<double>(i), 1};
    // A slow frame first: inside the first 10 frames of the window, so not the maximum.
    p.Frame(0.2f, marks);
    for (int i = 1; i < 10; ++i) {
        p.Frame(0.05f, marks);
        EXPECT_EQ(p.label(), "Gathering data...");
    }
    EXPECT_FLOAT_EQ(p.maxFrameTime(), 0.0f);
    int more = 0;
    while (p.label() == "Gathering data..." && more < 100) {
        p.Frame(0.04f, marks);
        ++more;
    }
    EXPECT_EQ(more, 9); // 0.2 + 9 * 0.05 + 9 * 0.04 = 1.01 s
    const std::string& s = p.label();
    EXPECT_NE(s.find("Rendering Loop Main Thread:0.00ms\n"), std::string::npos) << s;
    EXPECT_NE(s.find("    Culling:2.00ms\n    Shadows:3.00ms\n    Draws:4.00ms\n    PostProcessing:5.00ms\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("Minimum:40.00ms\nMaximum:40.00ms\n"), std::string::npos) << s;
    EXPECT_EQ(p.recorders()[MiniProfiler::kCulling].callCount, 0); // cleared with the window
    EXPECT_EQ(MiniProfiler::Title(true), "(SRP batcher ON)");
    EXPECT_EQ(MiniProfiler::Title(false), "(SRP batcher OFF)");
}

TEST(MiniProfiler, TotalFpsAndAverageOfTheWindow) {
    MiniProfiler p;
    for (int i = 0; i < 61; ++i)
        p.Frame(1.0f / 60.0f, {});
    EXPECT_NE(p.label().find("Total: 16.67ms (60 FPS)\nAverage:16.67ms\n"), std::string::npos) << p.label();

    // Shown after a while hidden (F3 later in a race): the frames while hidden count at their
    // real length, not as zeros.
    MiniProfiler later;
    later.m_Enable = false;
    for (int i = 0; i < 600; ++i)
        later.Frame(0.04f, {});
    later.m_Enable = true;
    for (int i = 0; i < 26; ++i)
        later.Frame(0.04f, {});
    EXPECT_NE(later.label().find("Average:40.00ms\n"), std::string::npos) << later.label();
}
