#pragma once
// The scenery's procedural meshes: flat-shaded, vertex-coloured, normals facing out of each part.
// Vertex colour alpha carries a meaning for the shaders that draw them: for props ("Skerrow/Prop")
// alpha 0 marks a lamp; for plants ("Skerrow/Vegetation") it is the height share that sways; for
// clouds red is the height share inside the cloud.
#include <memory>

#include "platform/render/Mesh.h"

namespace Skerrow::SceneryMeshes {

/// A course buoy: a red and white float, a short pole and a lamp on top (about 1.6 m tall).
std::shared_ptr<Mesh> Buoy();
/// A windsurfer: board, mast, a coloured sail and its rider, facing +z, sail on the left.
std::shared_ptr<Mesh> Windsurfer(const ColorRGBA& sail);
/// A palm: a leaning, curving trunk and drooping fronds (about 9 m tall). `seed` varies it.
std::shared_ptr<Mesh> Palm(unsigned seed);
/// The palm's distant version: a trunk and one crown.
std::shared_ptr<Mesh> PalmFar();
/// A clump of grass blades, about 0.8 m tall.
std::shared_ptr<Mesh> GrassClump(unsigned seed);
/// A white and red lighthouse tower with a gallery, 16 m tall, its lantern room on top.
std::shared_ptr<Mesh> LighthouseTower();
/// The lantern that turns on top of the tower: a lamp and two beam vanes.
std::shared_ptr<Mesh> LighthouseLamp();
/// One pier section: a 3 x 3 m deck of planks on two piles that stand in the water.
std::shared_ptr<Mesh> PierSection();
/// A cloud: overlapping flattened puffs about 120 m across. `seed` varies it.
std::shared_ptr<Mesh> Cloud(unsigned seed);
/// Navigation lamps for a hull of the given length and beam: red to port, green to starboard, a
/// white light at the stern.
std::shared_ptr<Mesh> BoatLamps(float length, float beam);

} // namespace Skerrow::SceneryMeshes
