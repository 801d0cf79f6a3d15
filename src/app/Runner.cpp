/*
 * Picks one session from the parsed options, runs it and returns the process exit code. The order
 * of the steps matters: the course tool leaves first because it runs before the content folder is
 * looked for, and the clock, job threads, stored quality and start-up flags are all set before a
 * session that may read them begins. Results go to stdout and complaints to stderr.
 */
#include "app/Runner.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/AdsManager.h"
#include "app/AttractMode.h"
#include "app/HeadlessRace.h"
#include "app/QualityLevels.h"
#include "app/ResultsReport.h"
#include "app/Screenshot.h"
#include "app/WindowedGame.h"
#include "diagnostics/PerformanceOverlay.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/jobs/Jobs.h"
#include "platform/scene/Resources.h"
#include "race/ConstantData.h"
#include "race/CourseData.h"
#include "race/WaypointGroup.h"

namespace Skerrow::App {

int RunHeadlessFrames(int frames) {
    Runtime runtime;
    constexpr float kFrame = 1.0f / 60.0f;
    // A quit request ends the loop early, so the line printed below takes its count from the
    // runtime and not from the argument.
    for (int i = 0; i < frames && !runtime.quitRequested(); ++i)
        runtime.Frame(kFrame);
    runtime.Quit();
    std::printf("ran %d frames (%.2f simulated seconds)\n", runtime.frameCount(), runtime.time());
    return 0;
}

int PrintCourseLength(const std::string& file) {
    std::string error;
    const auto course = LoadCourseFile(file, &error);
    if (!course) {
        std::fprintf(stderr, "skerrow: %s\n", error.c_str());
        return 1;
    }
    WaypointGroup track;
    track.SetCourse(*course);
    const float computed = track.CalculateTrackDistance();
    std::printf("%.2f\n", computed);
    // A stored length that disagrees is only reported: the exit code stays 0 and stdout holds just
    // the number. A stored 812.50 against a computed 812.53 is 0.03 off and gets the message.
    if (std::abs(computed - course->length) > 0.01f)
        std::fprintf(stderr, "skerrow: %s stores length %.2f; the waypoints give %.2f\n", file.c_str(),
                     course->length, computed);
    return 0;
}

bool PinClock(const std::string& when) {
    std::string error;
    const auto moment = Clock::ParseLocalDateTime(when, &error);
    if (!moment) {
        std::fprintf(stderr, "skerrow: --clock: %s\n", error.c_str());
        return false;
    }
    Clock::PinLocalTime(moment);
    return true;
}

int RunHeadlessRaceCommand(const Options& o) {
    Log::SetQuiet(true);
    HeadlessRaceConfig config;
    config.laps = o.laps;
    config.reversed = o.reverse;
    // The flag decides, not the value, so a seed of 0 given by the player is still used.
    config.seed = o.seedSet ? o.seed : ConstantData::SeedNow();
    config.maxFrames = o.frames;
    const HeadlessRaceOutcome outcome = RunHeadlessRace(config);
    std::fputs(FormatResultsTable(outcome.results).c_str(), stdout);
    std::printf("%d frames, %.2f simulated seconds\n", outcome.frames, outcome.results.simulatedSeconds);
    // The JSON is written before the outcome is judged, so a stopped or failed race leaves its
    // results file too.
    if (!o.resultsJson.empty()) {
        std::string error;
        if (!WriteResultsJson(outcome.results, o.resultsJson, &error)) {
            std::fprintf(stderr, "skerrow: %s\n", error.c_str());
            return 1;
        }
    }
    // Tested before the failure text: a race cut short by --frames counts as success.
    if (outcome.stoppedAtFrame) {
        std::printf("stopped after %d frames, as asked; the race was not over\n", outcome.frames);
        return 0;
    }
    if (!outcome.failure.empty()) {
        std::fprintf(stderr, "skerrow: headless race failed: %s\n", outcome.failure.c_str());
        return 1;
    }
    return 0;
}

int Run(const Options& o) {
    if (!o.courseLength.empty()) return PrintCourseLength(o.courseLength);
    // A clock text that cannot be read exits with 2; the other failures handled here give 1.
    if (!o.clock.empty() && !PinClock(o.clock)) return 2;
    std::vector<std::filesystem::path> looked;
    if (!Resources::FindContentDir(&looked)) {
        std::string places;
        for (const auto& p : looked)
            places += (places.empty() ? "" : ", ") + p.string();
        std::fprintf(
            stderr,
            "skerrow: cannot find the game's content (looked in %s); set SKERROW_CONTENT to its folder\n",
            places.c_str());
        return 1;
    }
    // A headless race's jobs are too small to pay for waking workers; a window shares the cores
    // with the rasteriser, and the jobs layer still runs small jobs inline there.
    Jobs::SetMaxThreads(o.threads > 0 ? o.threads : o.headless ? 1 : 0);
    // A negative quality means none was asked for. A failed store is only a warning, and the
    // session goes on with the level already stored.
    if (o.quality >= 0 && !StoreQualityLevel(o.quality))
        std::fprintf(stderr, "skerrow: --quality: the level could not be stored, so the stored one stays\n");
    Diagnostics::PerformanceOverlay::startVisible = o.overlay;
    AttractMode::startAtOnce = o.demo;
    AdsManager::disabledByCommandLine = o.noAds;
    // Tested before headless, so a screenshot wins when both options are given.
    if (!o.screenshot.empty()) return RunScreenshot(o);
    if (o.headless) {
        return RunHeadlessRaceCommand(o);
    }
    return RunWindowedGame(o);
}

} // namespace Skerrow::App
