#include "boats/Engine.h"

namespace Skerrow {

// Stubs: behaviour arrives with the boat dynamics. Until then the motor neither pushes nor turns.
void Engine::Accelerate(float modifier) {
    (void)modifier;
}

void Engine::Turn(float modifier) {
    (void)modifier;
}

} // namespace Skerrow
