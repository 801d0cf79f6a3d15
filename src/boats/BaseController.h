#pragma once
// BaseController: the base of the player's and the computer's controllers. When enabled it finds
// the boat on its own scene object and that boat's engine.
#include "platform/core/Object.h"

namespace Skerrow {

class Boat;
class Engine;

class BaseController : public Component {
public:
    Boat* controller = nullptr; // the boat on the same scene object
    Engine* engine = nullptr;   // that boat's engine

    void OnEnable() override;
};

/// Tells the race how to make the player's (HumanController) and the computer's (AiController)
/// controllers. Registering hull templates does it too; safe to call again.
void RegisterBoatControllers();

} // namespace Skerrow
