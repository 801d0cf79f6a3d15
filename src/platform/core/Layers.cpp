/*
 * Looks layer names up in a fixed table of 32 slots, built on first use, where the index is the
 * layer number and unnamed slots hold empty text.
 */
#include "platform/core/Layers.h"

#include <array>

namespace Skerrow::Layers {
namespace {
const std::array<std::string_view, 32>& Table() {
    static const std::array<std::string_view, 32> names = [] {
        std::array<std::string_view, 32> t{};
        t[0] = "Default";
        t[1] = "TransparentFX";
        t[2] = "Ignore Raycast";
        t[4] = "Water";
        t[5] = "UI";
        t[10] = "SeaBed";
        t[11] = "Player1";
        t[12] = "Player2";
        t[13] = "Player3";
        t[14] = "Player4";
        return t;
    }();
    return names;
}
} // namespace

int NameToLayer(std::string_view name) {
    // Without this check an empty name would match the first unnamed slot, 3.
    if (name.empty()) return -1;
    const auto& t = Table();
    for (int i = 0; i < 32; ++i)
        if (t[i] == name) return i;
    return -1;
}

std::string LayerToName(int layer) {
    return layer >= 0 && layer < 32 ? std::string(Table()[layer]) : std::string();
}

// An unknown name gives -1, which Bit turns into 0. For "Water" and "UI" the result is 16 | 32 =
// 48.
LayerMask GetMask(std::initializer_list<std::string_view> names) {
    LayerMask m = 0;
    for (auto n : names)
        m |= Bit(NameToLayer(n));
    return m;
}

} // namespace Skerrow::Layers
