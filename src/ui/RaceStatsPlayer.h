#pragma once
// RaceStatsPlayer: one row of the results table (place, racer, boat type, best lap, time).
#include "platform/core/Object.h"

namespace Skerrow {
class Boat;
class Label;
} // namespace Skerrow

namespace Skerrow::UI {

class RaceStatsPlayer : public Component {
public:
    Label* place = nullptr;      // configured
    Label* playerName = nullptr; // configured
    Label* boatType = nullptr;   // configured
    Label* bestLap = nullptr;    // configured
    Label* time = nullptr;       // configured

    void Setup(Skerrow::Boat* boat);
    /// Row position = place (the header row is position 0); texts from the boat's state. A boat
    /// that did not finish in time shows "DNF" as its time.
    void UpdateStats();

    void Update() override { UpdateStats(); }
    void LateUpdate() override;
    Skerrow::Boat* boat() const { return _boat; }

private:
    Skerrow::Boat* _boat = nullptr;
    int _place = -1;
    bool _update = true;
};

} // namespace Skerrow::UI
