// A program keeps the values it was last given and is only sent what changed: every draw must
// still see its own material's and block's values, whichever draw came before it.
#include "GLScene.h"

using namespace Skerrow;
using Skerrow::Test::GLScene;

TEST_F(GLScene, EveryDrawSeesItsOwnValuesThoughUnchangedOnesAreNotSentAgain) {
    sun->shadows = LightShadows::None;
    auto& left = Add(Primitives::Box({1.6f, 1.6f, 1.6f}), {-1.2f, 1, 0}, {0.9f, 0.1f, 0.1f, 1});
    auto& right = Add(Primitives::Box({1.6f, 1.6f, 1.6f}), {1.2f, 1, 0}, {0.1f, 0.9f, 0.1f, 1});
    // Which channel leads at the middle of each box's face, in turn: 'r', 'g' or 'b'.
    auto leads = [&](int x) {
        Frame();
        const auto p = At(Pixels(), x, kH / 2);
        return p.r > p.g && p.r > p.b   ? 'r'
               : p.g > p.r && p.g > p.b ? 'g'
               : p.b > p.r && p.b > p.g ? 'b'
                                        : '?';
    };
    const int lx = kW / 2 - 17, rx = kW / 2 + 17;
    EXPECT_EQ(leads(lx), 'r');
    EXPECT_EQ(leads(rx), 'g');
    left.sharedMaterial()->SetColor("_Color", {0.1f, 0.1f, 0.9f, 1});
    EXPECT_EQ(leads(lx), 'b') << "a material's new value reaches the next frame";
    EXPECT_EQ(leads(rx), 'g');
    MaterialPropertyBlock red;
    red.SetColor("_Color", {0.9f, 0.1f, 0.1f, 1});
    right.SetPropertyBlock(red);
    EXPECT_EQ(leads(rx), 'r') << "a block's value";
    EXPECT_EQ(leads(lx), 'b');
    right.SetPropertyBlock(MaterialPropertyBlock());
    EXPECT_EQ(leads(rx), 'g') << "the material's own value again once the block is gone";
    // Both on one material: the second draw must not keep the first one's block.
    right.SetSharedMaterial(left.sharedMaterial());
    left.SetPropertyBlock(red);
    EXPECT_EQ(leads(lx), 'r');
    EXPECT_EQ(leads(rx), 'b');
}
