#include "race/Boat.h"

// The race-state logic (triggers, laps, grid hold, livery, camera, controllers) follows on the
// race branch once the physics and render components are on main. Until then a Boat is inert.

namespace Skerrow {

Boat::Boat() = default;
Boat::~Boat() = default;

void Boat::Setup(int player, bool isHuman, const BoatLivery& livery) {
    _playerIndex = player - 1;
    (void)isHuman;
    (void)livery;
}
void Boat::SetupController(bool isHuman) {
    (void)isHuman;
}
void Boat::ResetPosition() {}
void Boat::Colorize(const BoatLivery& livery) {
    (void)livery;
}
void Boat::Colorize(const ColorRGBA& primaryColor, const ColorRGBA& trimColor, bool random) {
    (void)primaryColor;
    (void)trimColor;
    (void)random;
}
void Boat::ColorizeInvoke() {}
void Boat::UpdateLaps() {}
void Boat::EnteredCheckPoint(int index) {
    (void)index;
}
void Boat::Awake() {}
void Boat::FixedUpdate() {}
void Boat::Update() {}
void Boat::LateUpdate() {}
void Boat::OnTriggerEnter(Collider& other) {
    (void)other;
}

} // namespace Skerrow
