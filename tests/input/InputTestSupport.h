#pragma once
// Shared by the input tests: a runtime with its input system, frames, and a recorder of action
// callbacks. Devices are driven through SDL's queue (InputSystem::Push*) and SDL's virtual
// game controller, so every test goes through the same event handling as play.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"

namespace InputTest {

using namespace Skerrow;

constexpr float kFrame = 1.0f / 60.0f;

/// "S -1.00" (started), "P 0.50" (performed), "C 0.00" (canceled), one entry per callback.
struct Recorder {
    std::vector<std::string> log;
    void Attach(InputAction& a) {
        a.started.Add([this](const InputAction::CallbackContext& c) { Add("S", c); });
        a.performed.Add([this](const InputAction::CallbackContext& c) { Add("P", c); });
        a.canceled.Add([this](const InputAction::CallbackContext& c) { Add("C", c); });
    }
    std::vector<std::string> Take() {
        auto out = std::move(log);
        log.clear();
        return out;
    }

private:
    void Add(const char* what, const InputAction::CallbackContext& c) {
        char buf[64];
        if (c.value.dims == 2)
            std::snprintf(buf, sizeof buf, "%s %.2f,%.2f", what, c.value.v.x, c.value.v.y);
        else
            std::snprintf(buf, sizeof buf, "%s %.2f", what, c.value.AsFloat());
        log.emplace_back(buf);
    }
};

using Log_ = std::vector<std::string>;

class Fixture : public ::testing::Test {
protected:
    Fixture() { Log::SetQuiet(true); }

    Runtime rt;
    InputSystem& input = rt.System<InputSystem>();

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            rt.Frame(kFrame);
    }
    void Key(Skerrow::Key k, bool down) { ASSERT_TRUE(InputSystem::PushKey(k, down)); }
    /// A finger at a normalised window position (0..1, y down).
    void Finger(FingerAction a, long long id, float x, float y) {
        ASSERT_TRUE(InputSystem::PushFinger(a, id, Vec2(x, y)));
    }
    /// A quick tap at the centre: down for one frame, up, then `gapFrames` frames of nothing.
    void Tap(int gapFrames = 1) {
        Finger(FingerAction::Down, 7, 0.5f, 0.5f);
        Frame();
        Finger(FingerAction::Up, 7, 0.5f, 0.5f);
        Frame();
        Frame(gapFrames);
    }
    std::unique_ptr<InputActionAsset> Load(const std::string& json) {
        return InputActionAsset::FromJson(json);
    }
};

} // namespace InputTest
