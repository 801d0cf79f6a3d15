#pragma once
// platform/core/Layers: the project's named object layers (0..31) and masks built from names.
//
//   0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI", 10 "SeaBed",
//   11..14 "Player1".."Player4" (each boat's own follow camera; the main camera's culling mask
//   picks the boat it may show).
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace Skerrow::Layers {

/// The layer of a name, or -1 when no layer has that name.
int NameToLayer(std::string_view name);
/// The name of a layer, "" for an unnamed layer or one outside 0..31.
std::string LayerToName(int layer);
/// The mask of the named layers; unknown names add nothing.
LayerMask GetMask(std::initializer_list<std::string_view> names);
/// The bit of one layer, 0 outside 0..31.
inline LayerMask Bit(int layer) {
    return layer >= 0 && layer < 32 ? LayerMask(1u) << layer : 0u;
}

} // namespace Skerrow::Layers
