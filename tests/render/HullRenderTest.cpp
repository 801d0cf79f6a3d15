// The hulls on a real (software) GL context: each reads as a painted boat from three quarters
// ahead (livery on the topsides, trim, a white deck and the driver), and its propeller turns
// faster at full throttle than at idle.
#include <cstdlib>
#include <functional>

#include "GLScene.h"
#include "boats/Engine.h"
#include "boats/HullTemplates.h"
#include "platform/physics/Physics.h"
#include "platform/render/LODGroup.h"
#include "race/Boat.h"
#include "water/GerstnerWavesJobs.h"

using namespace Skerrow;
using Skerrow::Test::GLScene;

// Each hull goes through the same run alone in the scene: a close frame for the livery, a distant
// one for the lighter level, then the propeller at two throttles.
TEST_F(GLScene, HullsShowTheirLiveryAndTheirPropellersTurnWithTheThrottle) {
    sun->shadows = LightShadows::None;
    WaterSystem::GerstnerWavesJobs::Init({});
    for (const Hulls::HullSpec& hull : Hulls::All()) {
        SCOPED_TRACE(hull.type);
        GameObject& root = runtime->CreateObject(hull.type);
        Hulls::Build(root, hull);
        // A kinematic body is not moved by forces, so the hull stays in front of the fixed camera
        // even at full throttle.
        root.GetComponent<Rigidbody>()->SetIsKinematic(true);
        root.GetComponent<Boat>()->Colorize(ColorRGBA{0.1f, 0.2f, 0.9f, 1}, ColorRGBA{0.95f, 0.8f, 0.05f, 1},
                                            false);
        camera->transform().SetPosition({-3.8f, 1.6f, 3.4f});
        camera->transform().LookAt({0, 0.1f, -0.3f});
        Frame();
        const auto px = Pixels();
        if (const char* dir = std::getenv("SKERROW_SAVE_PNG"))
            WriteRgbaPng(std::string(dir) + "/hull_" + hull.type + ".png", kW, kH, px);
        int blue = 0, yellow = 0, white = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const auto p = At(px, x, y);
                // Each comparison adds 0 or 1. Blue is judged against the other channels, so a
                // shaded topside still counts: (20, 40, 90) passes as 90 > 80 and 90 > 70, while a
                // grey fails.
                blue += p.b > p.r + 60 && p.b > p.g + 30;
                yellow += p.r > 120 && p.g > 100 && p.b < 60;
                white += p.r > 150 && p.g > 150 && p.b > 140;
            }
        EXPECT_GT(blue, 60) << "primary colour on the topsides";
        EXPECT_GT(yellow, 15) << "trim";
        EXPECT_GT(white, 30) << "deck";
        const LODGroup* lod = root.GetComponentInChildren<LODGroup>();
        // A failed ASSERT leaves the whole test, so the remaining hulls are not tried.
        ASSERT_NE(lod, nullptr);
        EXPECT_EQ(lod->currentLevel(), 0) << "the full hull close by";
        // Far off the lighter hull stands in, in the same livery.
        camera->transform().SetPosition({-55, 8, 55});
        camera->transform().LookAt({0, 0.1f, 0});
        Frame();
        EXPECT_EQ(lod->currentLevel(), 1);
        const auto far = Pixels();
        int farBlue = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const auto p = At(far, x, y);
                farBlue += p.b > p.r + 60 && p.b > p.g + 30;
            }
        // From about 78 m, against 5.5 m before, the hull covers few pixels, so one is enough.
        EXPECT_GT(farBlue, 0) << "the far hull in the primary colour";

        GameObject* prop = nullptr;
        // A std::function, because the lambda has to call itself for the children.
        std::function<void(Transform&)> find = [&](Transform& t) {
            if (t.gameObject().name() == "Propeller") prop = &t.gameObject();
            for (Transform* c : t.children())
                find(*c);
        };
        find(root.transform());
        ASSERT_NE(prop, nullptr);
        Engine& engine = *root.GetComponentInChildren<Engine>();
        // Returns the degrees turned in one frame, after 30 frames at the given throttle.
        auto turned = [&](float throttle) {
            engine.Accelerate(throttle);
            for (int i = 0; i < 30; ++i)
                Frame();
            const float a0 = prop->transform().localEulerAngles().z;
            Frame();
            float d = prop->transform().localEulerAngles().z - a0;
            // Undoes the wrap at a full turn: 350 to 5 gives -345, hence 15. This holds only for
            // less than 360 degrees a frame.
            return d < 0 ? d + 360 : d;
        };
        const float idle = turned(0), full = turned(1);
        EXPECT_GT(idle, 1.0f);
        EXPECT_GT(full, 3 * idle);
        // The next hull is built in the same place, so this one has to go first.
        runtime->Destroy(root);
        Frame();
    }
}
