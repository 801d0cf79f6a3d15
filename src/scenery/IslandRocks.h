#pragma once
// IslandRocks: rocks scattered in the Island's shallows just off the beach, drawn only (no
// colliders): they stand where the water is too thin for the boats' planned paths. Placement is
// fixed by the terrain, with no draw from any random sequence, so every run shows the same shore.
#include "platform/core/Runtime.h"
#include "scenery/IslandTerrain.h"

namespace Skerrow::IslandRocks {

/// Creates a "Rocks" object under `parent` with one child per rock; returns how many.
int Build(Runtime& rt, Transform& parent, const IslandTerrain& terrain);

} // namespace Skerrow::IslandRocks
