#pragma once
// HullContact: keeps racing hulls from sinking into, riding over or passing through each other.
// The collider boxes alone meet at edges whose contacts push one hull up and the other under;
// here each hull is its footprint on the water (a rectangle of its drawn length and beam about
// the root's origin, turned with its heading), and two footprints that overlap are parted
// sideways only, already when they would overlap after the coming step: the approaching part of their
// relative velocity is taken out (a little bounce kept) and a separating speed proportional to the overlap is
// added, shared by mass. Nothing vertical, so a pushed boat stays afloat and neither is launched.
//
// Every enabled HullContact in the runtime takes part; pairs are handled in the order the
// components were enabled, in every physics step, so a race runs the same every time.
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

class Rigidbody;

class HullContact : public Component {
public:
    float halfLength = 2.3f;  // metres, bow to transom / 2
    float halfBeam = 0.95f;   // metres
    float restitution = 0.2f; // share of the closing speed given back
    float recovery = 20.0f;   // separating speed per metre of overlap, m/s per m
    float maxRecovery = 2.0f; // cap of that speed, m/s

    /// Overlap depth of two footprints (0 when apart) and the unit horizontal direction from a to b
    /// along which they are least deep.
    static float Overlap(const HullContact& a, const HullContact& b, Vec3& normal);
    /// The same with each footprint moved by a shift (where they will be).
    static float Overlap(const HullContact& a, const Vec3& shiftA, const HullContact& b, const Vec3& shiftB,
                         Vec3& normal);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

private:
    Rigidbody* _rb = nullptr;
};

} // namespace Skerrow
