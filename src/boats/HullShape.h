#pragma once
// HullShape: the geometry of a procedural powerboat hull. One description gives the render mesh
// (a smooth V bottom with chines, topsides that flare at the bow, a transom, a deck round a sunk
// cockpit with seats, a console and wheel, a wrapped windscreen, and the driver), the outboard
// motor's and propeller's meshes and the boxes that stand in for the hull in the physics and the
// voxel buoyancy.
//
// Axes: the boat's origin is at deck level amidships; +z is the bow, +y up, +x starboard.
// Vertex colours tell the boat shader which livery colour a face takes: red = the primary colour
// ("_Color1"), green = the trim colour ("_Color2"), blue = neither (the fixed colour, white deck,
// dark glass and rubber); the shader multiplies the chosen colour by the vertex colour's alpha as
// a shade.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Mesh.h"

namespace Skerrow {

struct HullShape {
    std::string name = "Hull";
    float length = 4.6f;     // overall, metres
    float beam = 1.9f;       // widest, metres
    float depth = 0.75f;     // deck edge to keel amidships, metres
    float deadrise = 0.28f;  // how far the keel sits below the chines, metres
    float bowRise = 0.25f;   // sheer rise at the bow, metres
    float stemRake = 0.35f;  // share of the length over which the bow narrows to its point
    float sternRise = 0.12f; // sheer rise at the transom, metres (drawn only: the colliders stop at 0)
    float screen = 0.45f;    // windscreen height, metres (0: none)

    /// A box collider (centre and full size in the boat's axes).
    struct Box {
        Vec3 center;
        Vec3 size;
    };
    /// Boxes that fill the hull below the deck: full-beam aft, narrowing toward the bow.
    std::vector<Box> ColliderBoxes() const;
    /// The hull's render mesh (one sub-mesh, livery masks in the vertex colours). Detail 0 is the
    /// full mesh; 1 the version for a distance, with fewer sections and without the small parts.
    std::shared_ptr<Mesh> BuildMesh(int detail = 0) const;
    /// The outboard motor's mesh, origin at its clamp on the transom; the leg hangs down to the
    /// propeller `legLength` below.
    static std::shared_ptr<Mesh> BuildOutboardMesh(float legLength);
    /// The propeller, its hub on the origin, turning about z.
    static std::shared_ptr<Mesh> BuildPropellerMesh();
    /// Where the transom's top edge is (the motor's clamp), in the boat's axes.
    Vec3 TransomTop() const { return {0, 0, -0.5f * length}; }
};

} // namespace Skerrow
