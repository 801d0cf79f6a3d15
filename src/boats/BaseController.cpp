#include "boats/BaseController.h"

#include "boats/AiController.h"
#include "boats/Engine.h"
#include "boats/HumanController.h"
#include "race/Boat.h"
#include "race/RaceViews.h"

namespace Skerrow {

void BaseController::OnEnable() {
    // Without a boat on this object both stay as they are: a controller must sit on a boat.
    if (Boat* boat = gameObject().GetComponent<Boat>()) {
        controller = boat;
        engine = dynamic_cast<Engine*>(boat->engine);
    }
}

void RegisterBoatControllers() {
    BoatControllerFactory f;
    f.make = [](GameObject& boat, bool human) -> Component& {
        if (human) return boat.AddComponent<HumanController>();
        return boat.AddComponent<AiController>();
    };
    f.isKind = [](const Component& c, bool human) {
        return human ? dynamic_cast<const HumanController*>(&c) != nullptr
                     : dynamic_cast<const AiController*>(&c) != nullptr;
    };
    BoatControllerFactory::Set(f);
}

} // namespace Skerrow
