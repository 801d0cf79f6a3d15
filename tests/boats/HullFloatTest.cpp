// The hulls float where they are drawn: at rest on a calm sea each shows its topsides above the
// water and keeps its keel in it; and two hulls that meet push apart instead of passing through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BoatFixture.h"
#include "boats/HullContact.h"
#include "boats/HullTemplates.h"

using namespace Skerrow;

namespace {

// How deep any point of one boat's collider boxes lies inside the other's, metres (0: apart).
float BoxPenetration(const GameObject& a, const GameObject& b) {
    float deepest = 0;
    for (const BoxCollider* x : a.GetComponents<BoxCollider>()) {
        const Vec3 h = x->scaledHalfExtents();
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 2; ++j)
                for (int k = 0; k <= 8; ++k) {
                    const Vec3 local = x->scaledCenter() + Vec3((static_cast<float>(i) / 2 - 1) * h.x,
                                                                (static_cast<float>(j) - 1) * h.y,
                                                                (static_cast<float>(k) / 4 - 1) * h.z);
                    const Vec3 inB = b.transform().InverseTransformPoint(a.transform().TransformPoint(local));
                    for (const BoxCollider* y : b.GetComponents<BoxCollider>()) {
                        const Vec3 d = inB - y->scaledCenter(), e = y->scaledHalfExtents();
                        deepest = std::max(deepest, std::min({e.x - std::fabs(d.x), e.y - std::fabs(d.y),
                                                              e.z - std::fabs(d.z)}));
                    }
                }
    }
    return deepest;
}

} // namespace

TEST(HullFloat, EachHullRestsOnItsDrawnWaterline) {
    for (const Hulls::HullSpec& design : Hulls::All()) {
        SCOPED_TRACE(design.type);
        BoatTest::World w;
        GameObject& root = w.rt.CreateObject(design.type);
        Hulls::Build(root, design);
        for (int i = 0; i < 300; ++i)
            w.Step(); // 6 s
        const Transform& t = root.transform();
        const Rigidbody& rb = *root.GetComponent<Rigidbody>();
        EXPECT_LT(rb.velocity().Length(), 0.05f) << "settled";
        // The deck edge amidships and at the transom, the keel amidships, in the hull's drawing.
        const float deckMid = t.TransformPoint({0.5f * design.shape.beam, design.freeboard, 0}).y;
        const float deckAft = t.TransformPoint({0, design.freeboard, -0.5f * design.shape.length}).y;
        const float keel = t.TransformPoint({0, design.freeboard - design.shape.depth, 0}).y;
        EXPECT_GT(deckMid, 0.3f) << "topsides show amidships";
        EXPECT_GT(deckAft, 0.2f) << "the transom is not awash";
        EXPECT_LT(keel, -0.15f) << "the hull sits in the water, not on it";
    }
}

// Two boats driven into each other at full throttle, from the side, bow to bow, into the transom
// and at a glance: the drawn hulls (their footprints) never overlap by more than a few
// centimetres, their collider boxes never meet, and neither is pushed under or lifted out.
TEST(HullFloat, BoatsDrivenIntoEachOtherStayApartAndAfloat) {
    const Hulls::HullSpec& design = Hulls::All().front();
    struct Case {
        const char* what;
        Vec3 other;
        float otherYaw;
        bool bothDrive;
    };
    const Case cases[] = {
        {"into the side", {0, 0, 14}, 90, false},
        {"bow to bow", {0, 0, 14}, 180, true},
        {"into the transom", {0, 0, 14}, 0, false},
        {"at a glance", {1.2f, 0, 14}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoatTest::World w;
        GameObject& a = w.rt.CreateObject("a");
        GameObject& b = w.rt.CreateObject("b");
        Hulls::Build(a, design);
        b.transform().SetPositionAndRotation(c.other, Quat::Euler(0, c.otherYaw, 0));
        Hulls::Build(b, design);
        Engine& ea = *a.GetComponentInChildren<Engine>();
        Engine& eb = *b.GetComponentInChildren<Engine>();
        const HullContact &ca = *a.GetComponent<HullContact>(), &cb = *b.GetComponent<HullContact>();
        for (int i = 0; i < 50; ++i)
            w.Step();
        const float rest = a.transform().position().y;
        float overlap = 0, boxes = 0, lowest = 1e9f, highest = -1e9f, met = 0;
        for (int i = 0; i < 400; ++i) {
            ea.Accelerate(1);
            if (c.bothDrive) eb.Accelerate(1);
            w.Step();
            Vec3 n;
            const float o = HullContact::Overlap(ca, cb, n);
            overlap = std::max(overlap, o);
            met += o > 0;
            boxes = std::max(boxes, BoxPenetration(a, b));
            for (const GameObject* g : {&a, &b}) {
                lowest = std::min(lowest, g->transform().position().y);
                highest = std::max(highest, g->transform().position().y);
            }
        }
        EXPECT_GT(met, 0) << "they did meet";
        EXPECT_LT(overlap, 0.08f) << "the hulls cut into each other";
        EXPECT_LT(boxes, 0.01f) << "the collider boxes met";
        EXPECT_GT(lowest, rest - 0.2f) << "pushed under";
        EXPECT_LT(highest, rest + 0.2f) << "lifted out";
    }
}
