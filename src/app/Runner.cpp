#include "app/Runner.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace Skerrow::App {

int RunHeadlessFrames(int frames) {
    Runtime runtime;
    constexpr float kFrame = 1.0f / 60.0f;
    for (int i = 0; i < frames && !runtime.quitRequested(); ++i)
        runtime.Frame(kFrame);
    runtime.Quit();
    std::printf("ran %d frames (%.2f simulated seconds)\n", runtime.frameCount(), runtime.time());
    return 0;
}

int Run(const Options& o) {
    if (o.headless) {
        if (o.frames >= 0) return RunHeadlessFrames(o.frames);
        std::fprintf(stderr, "skerrow: the headless race is not available yet; use --headless --frames N\n");
        return 1;
    }
    std::fprintf(stderr, "skerrow: the windowed game is not available yet; try --help\n");
    return 1;
}

} // namespace Skerrow::App
