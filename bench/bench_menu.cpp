// The windowed game's menu at 1280 x 720 on this machine's GL (llvmpipe when there is no GPU):
// seconds from the start to the first menu frame, the menu's frames per second over 120 frames,
// seconds from Start to the race's first frame (the level built, the boats on the grid), and from
// Start to the first frame the player sees of the race (the loading screen gone: the level has drawn
// a finished frame under it). The
// choices come from an empty preferences folder. Each repetition opens the game afresh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/AppSettings.h"
#include "app/GameFlow.h"
#include "app/MenuScreen.h"
#include "app/WindowedGame.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/RenderSystem.h"
#include "race/RaceManager.h"
#include <cstdio>

using namespace Skerrow;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void BM_Menu(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const auto dir =
        std::filesystem::temp_directory_path() / ("skerrow-bench-menu-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    Log::SetQuiet(true);
    constexpr int kMenuFrames = 120;
    double firstMenu = 0, menuFps = 0, menuCpuMs = 0, startToRace = 0, startToShown = 0;
    for (auto _ : state) {
        const Clock::time_point launched = Clock::now();
        Clock::time_point menuFrom{}, started{};
        std::clock_t menuCpuFrom = 0;
        int menuFrames = -1;
        bool raced = false, shown = false;
        App::WindowedGameConfig c;
        c.width = 1280;
        c.height = 720;
        c.sizeFromCommandLine = true;
        c.maxFrames = 5000;
        c.onFrame = [&](Runtime& rt) {
            App::GameFlow* flow = rt.FindObjectOfType<App::GameFlow>();
            if (!flow || !flow->menuScreen()) return;
            if (menuFrames < 0 && flow->menuScreen()->shown()) {
                firstMenu = Since(launched);
                menuFrom = Clock::now();
                menuCpuFrom = std::clock();
                menuFrames = 0;
            } else if (menuFrames >= 0 && menuFrames < kMenuFrames && ++menuFrames == kMenuFrames) {
                menuFps = kMenuFrames / Since(menuFrom);
                menuCpuMs =
                    1000.0 * static_cast<double>(std::clock() - menuCpuFrom) / CLOCKS_PER_SEC / kMenuFrames;
                // With SKERROW_RENDER_PROFILE=1: where the menu frame's time goes.
                for (const auto& [step, ms] : rt.System<RenderSystem>().lastFrame().stepMilliseconds)
                    std::printf("  menu frame: %-28s %7.2f ms\n", step.c_str(), ms);
                started = Clock::now();
                flow->StartRace();
            } else if (menuFrames == kMenuFrames) {
                const auto& race = RaceManager::RaceData;
                const bool inLevel = race && rt.activeScene().name() == race->level;
                if (!raced && inLevel && !race->boats.empty() && race->boats.back().BoatObject) {
                    startToRace = Since(started);
                    raced = true;
                }
                if (!shown && inLevel && AppSettings::Instance &&
                    !AppSettings::Instance->loadingScreenAlive()) {
                    startToShown = Since(started);
                    shown = true;
                }
                if (raced && shown) rt.RequestQuit();
            }
        };
        if (App::RunWindowedGame(c) != 0 || !raced) {
            state.SkipWithError("the game did not reach the race");
            break;
        }
    }
    std::filesystem::remove_all(dir);
    state.counters["first_menu_s"] = firstMenu;
    state.counters["menu_fps"] = menuFps;
    state.counters["menu_cpu_ms"] = menuCpuMs;
    state.counters["start_to_race_s"] = startToRace;
    state.counters["start_to_shown_s"] = startToShown;
}
BENCHMARK(BM_Menu)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

} // namespace
