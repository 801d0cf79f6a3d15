#pragma once
// IslandDressing: what makes the Island worth looking at beyond its terrain, drawn only (no
// colliders: none of it stands where a boat can go). A lighthouse on the southern shoulder whose
// lantern clears the island's peak, so it shows from the whole course, and rocks scattered in the
// shallows just off the beach, where the water is too thin for the boats' planned paths.
//
// Placement is fixed by the terrain (no draw from the game's random sequence), so every run shows
// the same island. The lantern is a child object named "LighthouseLamp", centred on the tower's
// axis, for anything that wants to turn it.
#include "platform/core/Runtime.h"
#include "scenery/IslandTerrain.h"

namespace Skerrow::IslandDressing {

struct Objects {
    GameObject* lighthouse = nullptr;
    GameObject* lamp = nullptr;
    GameObject* rocks = nullptr; // parent of the rocks
    int rockCount = 0;
};

/// Creates the lighthouse and the rocks in `scene`, placed on `terrain`.
Objects Build(Runtime& rt, Scene& scene, const IslandTerrain& terrain);

} // namespace Skerrow::IslandDressing
