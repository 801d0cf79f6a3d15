#pragma once
// The main menu's scene (build index 0): the race session with the hull list, and, where the game
// draws, the sea under a low sun with a preview model of every hull turning slowly on it. The
// menu's screen (its controls) is put on it by the windowed game; headless runs get the session
// and a camera only, as before.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

namespace Skerrow::App {

/// Turns the preview models and keeps the main camera on them while the menu is up.
class MenuPreview : public Component {
public:
    std::vector<GameObject*> models; // one per hull, hull order
    float degreesPerSecond = 18;

    void LateUpdate() override;

private:
    float angle_ = 200;
};

void BuildMenuScene(Runtime& rt);

} // namespace Skerrow::App
