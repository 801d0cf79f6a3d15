#pragma once
// HullTemplates: the boats a race can be sailed in, as object templates registered by address.
//
// Each template builds a whole boat: the root carries the rigid body, box colliders shaped like
// the hull (which the voxel buoyancy slices), the buoyancy, the race state (Boat); children carry
// the hull's renderer, the outboard motor (Engine with its drone and water-wash sounds, its
// renderer, the propeller below the waterline at the stern) and the follow camera. The root's
// origin sits on the waterline amidships, so a boat placed at sea level floats at once.
// Boat wakes are left to the wake effect.
#include <string>
#include <vector>

#include "boats/HullShape.h"
#include "platform/core/Runtime.h"

namespace Skerrow::Hulls {

struct HullSpec {
    std::string address; // template address
    std::string type;    // the Boat's authoring text
    HullShape shape;
    float freeboard = 0.4f; // deck height above the waterline at rest, metres
    /// Mass per cubic metre of the hull's boxes, kg; 750 floats the hull with its waterline at the
    /// root's origin. Lighter hulls ride high and leave the water on every wave.
    float density = 750;
    float drag = 0.15f;       // linear drag of the dry hull (buoyancy raises it when afloat)
    float angularDrag = 3.0f; // keeps the hull from spinning on its steering torque
    float horsePower = 18;    // m/s² at full throttle
    float steeringTorque = 5; // rad/s² of yaw at full lock
    float voxelResolution = 0.51f;
    Vec3 centerOfMassShift{0, -0.25f, -0.2f}; // from the hull's centre of volume, metres
};

/// The hulls, fastest first.
const std::vector<HullSpec>& All();
/// Their template addresses, in the same order (a race session's hull list).
std::vector<std::string> Addresses();

/// Address of the synthesised sounds in the asset service.
inline constexpr const char* kDroneClip = "sounds/OutboardDrone";
inline constexpr const char* kWashClip = "sounds/WaterWash";

/// Registers every hull template and the sounds they use on the runtime's asset service.
void RegisterTemplates(Runtime& rt);
/// Dresses `root` as the given hull (what the template does).
void Build(GameObject& root, const HullSpec& hullSpec);
/// The hull's mass, kg: its boxes' volume times its density.
float MassOf(const HullSpec& hullSpec);

} // namespace Skerrow::Hulls
