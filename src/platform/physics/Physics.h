#pragma once
// platform/physics: rigid bodies, colliders and trigger volumes on one dynamics world per runtime.
//
// Offers
//   - Rigidbody: mass, linear and angular drag (a damping per step, v *= 1 / (1 + dt · drag)),
//     centre of mass (default: the colliders' volume centroid), velocities, the velocity at a
//     world point, forces and torques in four modes (ForceMode), forces at a world point, torques
//     in body axes, teleports, kinematic bodies, gravity on or off. Bodies never sleep.
//   - Colliders: BoxCollider (dynamic or static, or a trigger), HeightfieldCollider and
//     MeshCollider (static terrain and scenery). Tag and layer are the GameObject's.
//   - Compound bodies: every non-trigger collider on a Rigidbody's object and on its descendants
//     (down to the next Rigidbody) forms one body. A collider on an object without a body above
//     it is static.
//   - Triggers: a collider with isTrigger reports each body that enters it once, when the shapes
//     really overlap (a rotated box is a rotated box, not its bounding box), to OnTriggerEnter of
//     the enabled components on the trigger's object (argument: the body's collider that touched)
//     and on the body's object (argument: the trigger). A body that leaves and comes back is
//     reported again. Static colliders and other triggers are not reported.
//   - Queries: Raycast with a layer mask, ClosestPoint on a collider, world bounds of a collider.
//   - Transform synchronisation: game code moves objects through their transforms (a teleport or
//     reset); the world takes the moves in before each step, and before queries while
//     autoSyncTransforms is on. After each step the bodies' poses are copied to their transforms.
//     Only objects whose own or ancestors' transforms changed are looked at again, and the
//     copy-back does not count as a change, so moving an unrelated object (a swinging motor, a
//     camera) costs a few comparisons, not a pass over every collider.
//
// Frame: the runtime calls PhysicsWorld::FixedStep after the components' FixedUpdate of each
// physics step: sync, damp, one fixed simulation step, copy-back, trigger reports. Forces added in
// FixedUpdate (or anywhere before the step) act on that step only.
//
// Determinism: fixed steps only, no wall clock, everything visited in registration order; the same
// scene and inputs give the same results on every run.
//
// Hides: Bullet (single precision). Nothing outside platform/physics includes its headers.
//
// Limits: colliders under a body should not move relative to it every step (a moved child
// rebuilds the body's shape); a non-uniform scale under a rotated child is taken as its lossy
// scale; MovePosition is a teleport, not a swept move.
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
