#pragma once
// IslandDressing: the Island's living scenery, made rather than authored, for runs that draw.
//
//   the sky and the light   a DayNightController on the sun, the sky material, fog and ambient
//                           light from content/sky/DayNight.json, and a reflection probe
//   clouds                  a CloudManager ring of procedural clouds
//   the course              buoy lines between the gates, bobbing with the waves
//   the shore               windsurfers circling off the beach, a pier of grid-spawned sections
//                           and a field of moorings, a lighthouse whose lantern turns
//   the island              palms (with a distant version each, in a level-of-detail group) and
//                           grass, with random hues, swaying
//   the light map           how much sky each spot of the island sees (IslandLightmap), on the
//                           terrain and on everything that stands on the land
//   the boats               a foam emitter under each and navigation lamps that glow at night
//
// Nothing here draws from the game's random generator or touches the race: scenery has its own
// seeded generator, so dressing a level leaves the race exactly as it would run headless.
#include <optional>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/math/Math.h"

namespace Skerrow {

class DayNightController;

namespace IslandDressing {

struct Options {
    std::vector<Vec3> courseGates;  // the course's waypoints in order (a loop)
    std::vector<float> gateWidths;  // half-widths of the gates, metres
    std::optional<float> timeOfDay; // 0..1; none: the controller's starting preset
    bool clouds = true;
    bool buoys = true;
    bool shore = true; // windsurfers, pier, moorings, lighthouse
    bool vegetation = true;
};

/// Registers the scenery's object templates (pier section, mooring) when they are missing.
void RegisterTemplates(Runtime& rt);
/// Dresses the active scene once; later calls find the "Scenery" object and do nothing but
/// apply a given time of day. Returns the level's day-night controller.
DayNightController* Dress(Runtime& rt, const Options& options);
/// Foam and lamps on every boat that has none yet.
void DressBoats(Runtime& rt);

} // namespace IslandDressing
} // namespace Skerrow
