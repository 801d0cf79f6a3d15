#pragma once
// HumanController: turns the player's input into throttle and steering for the boat's engine,
// and handles the reset, pause and time-of-day commands.
#include "boats/BaseController.h"

namespace Skerrow {

class HumanController : public BaseController {
public:
    // Stub: behaviour arrives with the player input; until then the boat gets no throttle.
};

} // namespace Skerrow
