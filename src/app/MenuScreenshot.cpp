/*
 * Draws the menu without a window for a set number of frames and saves the last one, returning 0
 * on success and 1 on failure. The drawing device is opened before the Runtime, which has a scope
 * of its own so that it is gone before the device closes.
 */
#include "app/MenuScreenshot.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/GameContent.h"
#include "app/GameFlow.h"
#include "app/OffscreenDrawing.h"
#include "platform/core/Prefs.h"
#include "platform/core/Runtime.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Managers.h"
#include "platform/scene/SceneManager.h"
#include "race/RaceManager.h"

namespace Skerrow::App {

int RunMenuScreenshot(const Options& o) {
    OffscreenDrawing drawing;
    if (std::string error; !drawing.Open(o.width, o.height, &error)) {
        std::fprintf(stderr, "skerrow: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        Runtime rt;
        rt.System<RenderSystem>();
        RegisterGameContent(rt);
        if (!rt.System<Managers>().CreateAll() || !rt.System<SceneManager>().LoadSceneNow(0)) {
            std::fprintf(stderr, "skerrow: the menu could not be set up\n");
            status = 1;
        } else {
            // The menu's screen as the windowed game puts it up, from the stored choices.
            rt.CreateObject("[Menu Screenshot]", &rt.persistentScene())
                .AddComponent<GameFlow>(rt.System<Prefs>(), GameFlow::Config{});
            // A negative count takes the default of 30, and 0 is raised to 1 so that there is a
            // frame to save.
            const int frames = o.frames < 0 ? 30 : std::max(1, o.frames);
            // Each step is a fixed 1/60 s, however long drawing takes: 30 frames are half a second
            // of menu time.
            for (int i = 0; i < frames && !rt.quitRequested(); ++i)
                rt.Frame(1.0f / 60.0f);
            if (!drawing.WritePng(o.screenshot)) {
                std::fprintf(stderr, "skerrow: cannot write %s\n", o.screenshot.c_str());
                status = 1;
            } else {
                std::printf("rendered the menu, %d frames at %dx%d\n", rt.frameCount(),
                            drawing.device().width(), drawing.device().height());
            }
        }
        rt.Quit();
    }
    // RaceData is static and outlives the Runtime, so it is cleared by hand.
    RaceManager::RaceData.reset();
    return status;
}

} // namespace Skerrow::App
