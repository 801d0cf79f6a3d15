#pragma once
// The checkpoint marker: a gate of two tall floating pylons with pennants, joined by a banner (the
// start gate's chequered: "_Chequer" 1 on its material), as an object template
// the track instantiates by address at the start and at every checkpoint. Built for a course
// half-width of 5 m: the track scales it by (width + 1) / 6, which puts the posts just outside
// the course edges.
#include <memory>

namespace Skerrow {

class Assets;
class Mesh;

inline constexpr const char* kCheckpointMarkerAddress = "race/checkpointMarker";

/// The gate mesh (metres, y up, the pylons at x = +-6, the banner facing +z), its round parts of
/// `segments` sides. Vertex colours name the parts for the marker shader: red the gate's colour,
/// green white, blue dark.
std::shared_ptr<Mesh> BuildCheckpointMarkerMesh(int segments = 14);
/// Registers the marker template under `address`: a MeshRenderer with the gate mesh and a
/// material of the marker shader in the track's waypoint yellow ("_Color"), partly unlit so
/// the shaded side keeps its colour; a LODGroup shows a child with a gate of 7 sides instead when
/// the gate is small on screen.
void RegisterCheckpointMarker(Assets& assets, const char* address = kCheckpointMarkerAddress);

} // namespace Skerrow
