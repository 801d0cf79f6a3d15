#pragma once
// The checkpoint marker: a gate of two floating posts joined by a banner, as an object template
// the track instantiates by address at the start and at every checkpoint. Built for a course
// half-width of 5 m: the track scales it by (width + 1) / 6, which puts the posts just outside
// the course edges.
#include <memory>

namespace Skerrow {

class Assets;
class Mesh;

inline constexpr const char* kCheckpointMarkerAddress = "race/checkpointMarker";

/// The gate mesh (metres, y up, the posts at x = +-6, the banner facing +z).
std::shared_ptr<Mesh> BuildCheckpointMarkerMesh();
/// Registers the marker template under `address`: a MeshRenderer with the gate mesh and a
/// material of the lit shader in the track's waypoint yellow ("_Color").
void RegisterCheckpointMarker(Assets& assets, const char* address = kCheckpointMarkerAddress);

} // namespace Skerrow
