// Course markers on a real (software) GL context: a gate keeps its colour on the side away from
// the sun, and the start gate's banner is chequered; the far gate of fewer sides as well.
#include "GLScene.h"
#include "race/CheckpointMarker.h"

using namespace Skerrow;
using Skerrow::Test::GLScene;

TEST_F(GLScene, MarkerKeepsItsColourInItsOwnShadeAndTheStartBannerIsChequered) {
    for (int sides : {14, 7}) {
        SCOPED_TRACE(testing::Message() << sides << " sides");
        TearDown();
        SetUp();
        sun->shadows = LightShadows::None;
        auto& gate = Add(BuildCheckpointMarkerMesh(sides), {0, 0, 0}, ColorRGBA::Red(), 0, "Skerrow/Marker");
        // Looking at the gate from down-sun: the side the camera sees faces away from the light.
        Vec3 away = sun->transform().forward();
        away.y = 0;
        away = away.Normalized();
        camera->transform().SetPosition(Vec3(6, 3, 0) + away * 14.0f);
        camera->transform().LookAt({6, 3, 0});
        Frame();
        const auto px = Pixels();
        const Vec3 pylon = camera->WorldToScreenPoint({6, 3.0f, 0});
        const auto p = At(px, static_cast<int>(pylon.x), static_cast<int>(pylon.y));
        if (const char* dir = std::getenv("SKERROW_SAVE_PNG"))
            WriteRgbaPng(std::string(dir) + "/marker_shade.png", kW, kH, px);
        EXPECT_GT(p.r, 140) << "the shaded side is still plainly red: " << p.r << "," << p.g << "," << p.b;
        EXPECT_LT(p.g, p.r / 2);

        // The banner, face on: plain gates show a stripe in their colour, the start gate a chequer.
        camera->transform().SetPosition({0, 5.65f, -9});
        camera->transform().LookAt({0, 5.65f, 0});
        auto contrastAlongBanner = [&] {
            Frame();
            const auto img = Pixels();
            int changes = 0, last = -1;
            const Vec3 a = camera->WorldToScreenPoint({-4.5f, 5.4f, 0}),
                       b = camera->WorldToScreenPoint({4.5f, 5.4f, 0});
            for (int x = static_cast<int>(a.x); x <= static_cast<int>(b.x); ++x) {
                const int dark = At(img, x, static_cast<int>(a.y)).g < 80;
                changes += last >= 0 && dark != last;
                last = dark;
            }
            return changes;
        };
        EXPECT_LE(contrastAlongBanner(), 1) << "a plain banner";
        gate.sharedMaterial()->SetFloat("_Chequer", 1);
        EXPECT_GE(contrastAlongBanner(), 8) << "the chequer of the start gate";
    }
}
