// With a window open, the keyboard and a game controller drive a boat: the player's controller
// gets its input from the same SDL event queue the window uses.
#include <gtest/gtest.h>

#include "boats/BoatFixture.h"
#include "boats/HumanController.h"
#include "platform/input/InputSystem.h"
#include "platform/input/SdlVirtualGamepad.h"
#include "platform/render/GraphicsDevice.h"

using namespace Skerrow;
using namespace BoatTest;

TEST(WindowedDrive, KeyboardAndControllerReachTheEngine) {
    std::unique_ptr<GraphicsDevice> device;
    try {
        DeviceConfig config;
        config.width = 640;
        config.height = 360;
        device = GraphicsDevice::Create(config);
    } catch (const DeviceError& e) {
        GTEST_SKIP() << e.what();
    }
    World w;
    InputSystem& input = w.rt.System<InputSystem>();
    TestBoat b = MakeBoat(w.rt);
    HumanController& hc = b.root->AddComponent<HumanController>();
    SdlVirtualGamepad pad;
    w.Step();
    EXPECT_NE(input.gamepad(), nullptr);

    ASSERT_TRUE(InputSystem::PushKey(Key::W, true));
    w.Step();
    EXPECT_EQ(hc.throttle(), 1);
    EXPECT_NEAR(b.rb->velocity().z, 18 * 0.02f, 1e-4f); // full thrust for one step

    pad.SetAxis(SdlVirtualGamepad::Axis::LeftX, 1);
    w.Step();
    EXPECT_EQ(hc.steering(), 1);
    EXPECT_GT(b.rb->angularVelocity().y, 0.0f); // turning right
    EXPECT_LT(b.engine->currentAngle(), 0.0f);  // the motor swings the other way

    ASSERT_TRUE(InputSystem::PushKey(Key::W, false));
    pad.SetAxis(SdlVirtualGamepad::Axis::LeftX, 0);
    w.Step();
    EXPECT_EQ(hc.throttle(), 0);
    EXPECT_EQ(hc.steering(), 0);
    device->Present();
}
