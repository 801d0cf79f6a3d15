#include "boats/BaseController.h"

#include "race/Boat.h"

namespace Skerrow {

void BaseController::OnEnable() {
    // Without a boat on this object both stay as they are: a controller must sit on a boat.
    if (Boat* boat = gameObject().GetComponent<Boat>()) {
        controller = boat;
        engine = boat->engine;
    }
}

} // namespace Skerrow
