#pragma once
// What the render benchmarks share: the Island spectator race with four boats drawn offscreen at
// 1280 x 720 (llvmpipe when there is no GPU), brought to the grid, and one frame as they draw it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/OffscreenDrawing.h"
#include "app/Screenshot.h"
#include "platform/core/Runtime.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderSystem.h"

namespace Skerrow::Bench {

/// Keep it in a function's static: it is made whole in the static's initialiser, so it goes at
/// exit before the statics the drawing made on the way (made after it, they would go first and
/// the runtime would free GL objects through them).
struct IslandWorld {
    App::OffscreenDrawing drawing; // before the runtime: it outlives it
    std::unique_ptr<Runtime> rt;
    App::IslandView view;
    bool ok = false; // false (with a reason printed) when no device opened or no race started

    /// Opens the device, starts the race and runs it until the four boats are on the grid
    /// (three seconds).
    IslandWorld() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        if (!drawing.Open(1280, 720, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        rt = std::make_unique<Runtime>();
        // Frames end as the window's do: presenting waits for every pixel drawn so far, and the
        // renderer presents each scene during the next frame.
        rt->System<RenderSystem>().SetPresenter([this] { drawing.device().Finish(); });
        if (!view.Start(*rt, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        for (int i = 0; i < 180; ++i)
            Frame();
        ok = view.ready();
    }
    IslandWorld(const IslandWorld&) = delete;
    IslandWorld& operator=(const IslandWorld&) = delete;

    GraphicsDevice& device() const { return drawing.device(); }
    /// One frame behind the first boat, as a player would see the race.
    void Frame() {
        view.BeforeFrame(*rt, "race");
        rt->Frame(1.0f / 60.0f);
    }
};

} // namespace Skerrow::Bench
