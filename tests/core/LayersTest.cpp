/*
 * Checks lookups between layer names and numbers, and the masks built from them.
 */
#include <gtest/gtest.h>

#include "platform/core/Layers.h"

using namespace Skerrow;

TEST(Layers, NamesMasksAndUnknowns) {
    EXPECT_EQ(Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(Layers::NameToLayer("SeaBed"), 10);
    EXPECT_EQ(Layers::NameToLayer("Player1"), 11);
    EXPECT_EQ(Layers::NameToLayer("Player4"), 14);
    EXPECT_EQ(Layers::NameToLayer("Player5"), -1);
    EXPECT_EQ(Layers::NameToLayer(""), -1); // unnamed layers have no name to match
    EXPECT_EQ(Layers::LayerToName(12), "Player2");
    EXPECT_EQ(Layers::LayerToName(3), "");
    EXPECT_EQ(Layers::LayerToName(40), "");
    // The unknown name adds no bit: 2048 + 8192 = 10240.
    EXPECT_EQ(Layers::GetMask({"Player1", "Player3", "nope"}), (1u << 11) | (1u << 13));
    // -1 is what a failed NameToLayer gives, so it must select no layer.
    EXPECT_EQ(Layers::Bit(-1), 0u);
}
