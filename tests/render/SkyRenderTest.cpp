// The sky at the horizon: it turns into the fog's colour there, so the fogged far sea meets it
// without a band, and so does the sky the sea's mirror camera sees through its oblique near plane.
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
