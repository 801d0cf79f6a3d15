// The sky at the horizon: it turns into the fog's colour there, so the fogged far sea meets it
// without a band, and so does the sky the sea's mirror camera sees through its oblique near plane.
#include <cstdlib>

#include "GLScene.h"

using namespace Skerrow;
using Skerrow::Test::GLScene;

namespace {

bool Orange(const Test::Pixel& p) {
    return p.r > p.b + 60 && p.r > 120;
}
bool Blue(const Test::Pixel& p) {
    return p.b > p.r + 40;
}

} // namespace

TEST_F(GLScene, TheSkyMeetsTheFogAtTheHorizonAlsoInTheSeasMirror) {
    // A fog colour no clear sky has, and the sun behind the camera.
    RenderSettings::fog = true;
    RenderSettings::fogColor = {0.95f, 0.55f, 0.3f, 1};
    sun->shadows = LightShadows::None;
    sun->transform().SetRotation(Quat::Euler(30, 0, 0));                     // shining along +z
    camera->transform().SetPositionAndRotation({0, 2, 0}, Quat::Identity()); // level, the horizon mid-frame
    camera->fieldOfView = 60;
    const int mid = kH / 2;

    Frame();
    std::vector<uint8_t> px = Pixels();
    for (int x : {4, kW / 2, kW - 4}) {
        EXPECT_TRUE(Orange(At(px, x, mid - 3))) << "below the horizon is fog, x " << x;
        EXPECT_TRUE(Orange(At(px, x, mid + 1))) << "the haze just above it too, x " << x;
        EXPECT_TRUE(Blue(At(px, x, kH - 2))) << "the sky high up is blue, x " << x;
    }

    // The mirror camera: the view reflected in the sea plane, its near plane on the water.
    const Mat4 reflect = Mat4::Scale({1, -1, 1});
    const Mat4 view = camera->worldToCameraMatrix() * reflect;
    camera->SetWorldToCameraMatrix(view);
    const Vec3 waterPoint = view.MultiplyPoint3x4({0, 0, 0});
    const Vec3 waterNormal = view.MultiplyVector({0, 1, 0}).Normalized();
    camera->SetProjectionMatrix(camera->CalculateObliqueMatrix(
        {waterNormal.x, waterNormal.y, waterNormal.z, -Vec3::Dot(waterPoint, waterNormal)}));
    Graphics::invertCulling = true;
    Frame();
    Graphics::invertCulling = false;
    px = Pixels();
    // Mirrored, the sky rising from the horizon fills the lower half.
    for (int x : {4, kW / 2, kW - 4}) {
        EXPECT_TRUE(Orange(At(px, x, mid - 1))) << "the mirrored horizon is the haze, x " << x;
        EXPECT_TRUE(Blue(At(px, x, 1))) << "the mirrored sky high up is blue, x " << x;
    }
}

TEST_F(GLScene, BelowTheHorizonTheSunsGlowFadesIntoTheFogWithoutAStep) {
    // The sun low ahead, where its glow reaches furthest below the horizon; a narrow view spreads
    // the glow's few hundredths of a radian over several rows.
    RenderSettings::fog = true;
    RenderSettings::fogColor = {0.55f, 0.6f, 0.7f, 1};
    sun->shadows = LightShadows::None;
    sun->transform().SetRotation(Quat::Euler(3, 180, 0)); // shining back towards the camera
    camera->transform().SetPositionAndRotation({0, 2, 0}, Quat::Identity());
    camera->fieldOfView = 20;
    const int mid = kH / 2, x = kW / 2;

    Frame();
    const std::vector<uint8_t> px = Pixels();
    const Skerrow::Test::Pixel fog = At(px, x, 0);
    auto over = [&](int y) {
        const Skerrow::Test::Pixel p = At(px, x, y);
        return std::abs(p.r - fog.r) + std::abs(p.g - fog.g) + std::abs(p.b - fog.b);
    };
    EXPECT_GT(over(mid - 1), 60) << "the glow shows just under the horizon";
    // Downwards it only fades, its last trace is faint (no band where it ends), and further down
    // there is the fog alone.
    int y = mid - 1;
    for (; y > 0 && over(y) > 0; --y)
        EXPECT_LE(over(y - 1), over(y)) << "row " << y - 1;
    EXPECT_LE(over(y + 1), 16) << "the glow ends in a step at row " << y + 1;
    EXPECT_GT(y, mid / 2) << "the fog fills the view well below the horizon";
    for (; y >= 0; --y)
        EXPECT_EQ(over(y), 0) << "below the glow, only the fog: row " << y;
}
