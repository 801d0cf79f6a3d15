// The hulls float where they are drawn: at rest on a calm sea each shows its topsides above the
// water and keeps its keel and propeller in it, level enough to look like a boat at rest.
#include <gtest/gtest.h>

#include <cmath>

#include "BoatFixture.h"
#include "boats/HullTemplates.h"

using namespace Skerrow;

TEST(HullFloat, EachHullRestsOnItsDrawnWaterline) {
    for (const Hulls::HullSpec& spec : Hulls::All()) {
        SCOPED_TRACE(spec.type);
        BoatTest::World w;
        GameObject& root = w.rt.CreateObject(spec.type);
        Hulls::Build(root, spec);
        for (int i = 0; i < 300; ++i)
            w.Step(); // 6 s
        const Transform& t = root.transform();
        const Rigidbody& rb = *root.GetComponent<Rigidbody>();
        EXPECT_LT(rb.velocity().Length(), 0.05f) << "settled";
        // The deck edge amidships and at the transom, the keel amidships, in the hull's drawing.
        const float deckMid = t.TransformPoint({0.5f * spec.shape.beam, spec.freeboard, 0}).y;
        const float deckAft = t.TransformPoint({0, spec.freeboard, -0.5f * spec.shape.length}).y;
        const float keel = t.TransformPoint({0, spec.freeboard - spec.shape.depth, 0}).y;
        EXPECT_GT(deckMid, 0.3f) << "topsides show amidships";
        EXPECT_GT(deckAft, 0.2f) << "the transom is not awash";
        EXPECT_LT(keel, -0.15f) << "the hull sits in the water, not on it";
    }
}
