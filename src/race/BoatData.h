#pragma once
// One roster entry of a race (a boat's name, hull, livery and who steers it) and its livery.
#include <string>

#include "platform/math/Math.h"

namespace Skerrow {

class Boat;
class GameObject;

/// A boat's two colours; copied, not shared.
struct BoatLivery {
    ColorRGBA primaryColor{0, 0, 0, 0};
    ColorRGBA trimColor{0, 0, 0, 0};
    bool operator==(const BoatLivery&) const = default;
};

class BoatData {
public:
    // Stored data (the menu or a demonstration scene fills these).
    std::string boatName;
    std::string boatPrefab; // asset address of the hull's object template
    BoatLivery livery;
    bool human = false;

    // Set when the boat is spawned; they point into the loaded level and go stale when it unloads.
    Skerrow::Boat* Boat = nullptr;
    GameObject* BoatObject = nullptr;

    void SetController(GameObject* boat, Skerrow::Boat* controller) {
        BoatObject = boat;
        Boat = controller;
    }
};

} // namespace Skerrow
