#include "boats/HullShape.h"

#include <algorithm>
#include <cmath>

namespace Skerrow {
namespace {

// Livery masks (see the header): which colour a face takes, and a shade in alpha.
constexpr ColorRGBA kPrimary{1, 0, 0, 1};
constexpr ColorRGBA kTrim{0, 1, 0, 1};
constexpr ColorRGBA kDeck{0, 0, 1, 0.95f};
constexpr ColorRGBA kGlass{0, 0, 1, 0.15f};
constexpr ColorRGBA kRubber{0, 0, 1, 0.25f};
constexpr ColorRGBA kMetal{0, 0, 1, 0.6f};

/// Flat-shaded faces: each quad gets its own four vertices, turned to face `outward`.
struct Builder {
    std::vector<Vec3> v, n;
    std::vector<ColorRGBA> c;
    std::vector<uint32_t> idx;

    void Quad(Vec3 a, Vec3 b, Vec3 d, Vec3 e, const ColorRGBA& col, const Vec3& outward) {
        Vec3 nrm = Vec3::Cross(b - a, d - a) + Vec3::Cross(d - a, e - a);
        if (Vec3::Dot(nrm, outward) < 0) {
            std::swap(b, e);
            nrm = -nrm;
        }
        nrm = nrm.Normalized();
        if (nrm.SqrLength() == 0) return; // degenerate (a point of the bow)
        const auto base = static_cast<uint32_t>(v.size());
        for (const Vec3& p : {a, b, d, e}) {
            v.push_back(p);
            n.push_back(nrm);
            c.push_back(col);
        }
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    void Tri(const Vec3& a, const Vec3& b, const Vec3& d, const ColorRGBA& col, const Vec3& outward) {
        Quad(a, b, d, d, col, outward);
    }
    void Box(const Vec3& centre, const Vec3& size, const ColorRGBA& col) {
        const Vec3 h = size * 0.5f;
        for (int axis = 0; axis < 3; ++axis)
            for (int sign = -1; sign <= 1; sign += 2) {
                Vec3 nrm{};
                nrm[axis] = static_cast<float>(sign);
                const int u = (axis + 1) % 3, w = (axis + 2) % 3;
                Vec3 p[4];
                for (int k = 0; k < 4; ++k) {
                    Vec3 q = centre;
                    q[axis] += static_cast<float>(sign) * h[axis];
                    q[u] += (k == 0 || k == 3 ? -1.0f : 1.0f) * h[u];
                    q[w] += (k < 2 ? -1.0f : 1.0f) * h[w];
                    p[k] = q;
                }
                Quad(p[0], p[1], p[2], p[3], col, nrm);
            }
    }
    std::shared_ptr<Mesh> Finish(const std::string& name) {
        auto m = std::make_shared<Mesh>(name);
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetColors(std::move(c));
        m->SetTriangles(std::move(idx));
        m->RecalculateBounds();
        return m;
    }
};

struct Station {
    float z, halfWidth, sheer, chine, chineHalfWidth, keel;
};

Station StationAt(const HullShape& h, float u) { // u: 0 at the transom, 1 at the bow's point
    Station s{};
    s.z = -0.5f * h.length + u * h.length;
    const float bowStart = 1.0f - h.stemRake;
    const float t = u > bowStart ? (u - bowStart) / h.stemRake : 0.0f; // 0..1 along the bow
    // A little narrower at the transom, widest just forward of amidships, then the bow's curve.
    float hw = 0.5f * h.beam * (0.9f + 0.1f * std::sin(Math::PI * 0.5f * std::min(u / 0.55f, 1.0f)));
    hw *= std::sqrt(std::max(0.0f, 1.0f - t * t));
    s.halfWidth = std::max(hw, 0.005f);
    s.sheer = h.bowRise * t * t;
    s.keel = -h.depth * (1.0f - 0.8f * std::pow(t, 1.5f));
    s.chine = std::min(s.keel + h.deadrise * (1.0f - 0.6f * t), s.sheer - 0.08f);
    s.chineHalfWidth = s.halfWidth * 0.9f;
    return s;
}

} // namespace

std::vector<HullShape::Box> HullShape::ColliderBoxes() const {
    // Three boxes from the keel up to the deck: the full-beam aft body, a narrower mid body and a
    // slim forefoot, so the buoyancy voxels sit where the hull's volume is.
    const float L = length, d = depth;
    const float aftLen = 0.55f * L, midLen = 0.25f * L, foreLen = 0.15f * L;
    const float z0 = -0.5f * L;
    return {
        {{0, -0.5f * d, z0 + 0.5f * aftLen}, {0.9f * beam, d, aftLen}},
        {{0, -0.45f * d, z0 + aftLen + 0.5f * midLen}, {0.75f * beam, 0.9f * d, midLen}},
        {{0, -0.3f * d, z0 + aftLen + midLen + 0.5f * foreLen}, {0.4f * beam, 0.6f * d, foreLen}},
    };
}

std::shared_ptr<Mesh> HullShape::BuildMesh() const {
    Builder b;
    constexpr int kStations = 16;
    std::vector<Station> st;
    for (int i = 0; i <= kStations; ++i)
        st.push_back(StationAt(*this, static_cast<float>(i) / kStations));

    for (int i = 0; i < kStations; ++i) {
        const Station &s0 = st[i], &s1 = st[i + 1];
        for (float side : {-1.0f, 1.0f}) {
            auto P = [side](const Station& s, float hw, float y) { return Vec3(side * hw, y, s.z); };
            const Vec3 out{side, 0, 0};
            // Topsides: a trim stripe under the deck edge, the primary colour down to the chine.
            auto stripe = [](const Station& s) { return s.sheer + 0.22f * (s.chine - s.sheer); };
            auto stripeHw = [](const Station& s) {
                return s.halfWidth + 0.22f * (s.chineHalfWidth - s.halfWidth);
            };
            b.Quad(P(s0, s0.halfWidth, s0.sheer), P(s1, s1.halfWidth, s1.sheer),
                   P(s1, stripeHw(s1), stripe(s1)), P(s0, stripeHw(s0), stripe(s0)), kTrim, out);
            b.Quad(P(s0, stripeHw(s0), stripe(s0)), P(s1, stripeHw(s1), stripe(s1)),
                   P(s1, s1.chineHalfWidth, s1.chine), P(s0, s0.chineHalfWidth, s0.chine), kPrimary, out);
            // The V bottom, chine to keel.
            b.Quad(P(s0, s0.chineHalfWidth, s0.chine), P(s1, s1.chineHalfWidth, s1.chine), P(s1, 0, s1.keel),
                   P(s0, 0, s0.keel), kTrim, Vec3(side, -1, 0));
        }
        // Deck.
        b.Quad({-s0.halfWidth, s0.sheer, s0.z}, {s0.halfWidth, s0.sheer, s0.z},
               {s1.halfWidth, s1.sheer, s1.z}, {-s1.halfWidth, s1.sheer, s1.z}, kDeck, Vec3(0, 1, 0));
    }
    // Transom: the stern's section, filled.
    const Station& t = st.front();
    const Vec3 back{0, 0, -1};
    for (float side : {-1.0f, 1.0f}) {
        b.Quad({0, t.sheer, t.z}, {side * t.halfWidth, t.sheer, t.z}, {side * t.chineHalfWidth, t.chine, t.z},
               {0, t.keel, t.z}, kPrimary, back);
    }
    // Windscreen, leaning back, and a rubbing strake along the deck edge.
    if (screen > 0) {
        const float z = 0.08f * length, w = 0.38f * beam;
        b.Quad({-w, 0.0f, z}, {w, 0.0f, z}, {w * 0.9f, screen, z - 0.5f * screen},
               {-w * 0.9f, screen, z - 0.5f * screen}, kGlass, Vec3(0, 0.5f, 1));
        b.Quad({-w, 0.0f, z}, {w, 0.0f, z}, {w * 0.9f, screen, z - 0.5f * screen},
               {-w * 0.9f, screen, z - 0.5f * screen}, kGlass, Vec3(0, -0.5f, -1));
        // Seats aft of the screen.
        b.Box({-0.45f * w, 0.12f, z - 0.9f}, {0.55f * w, 0.24f, 0.5f}, kRubber);
        b.Box({0.45f * w, 0.12f, z - 0.9f}, {0.55f * w, 0.24f, 0.5f}, kRubber);
    }
    for (int i = 0; i < kStations; ++i) {
        const Station &s0 = st[i], &s1 = st[i + 1];
        for (float side : {-1.0f, 1.0f})
            b.Quad({side * s0.halfWidth, s0.sheer + 0.04f, s0.z},
                   {side * s1.halfWidth, s1.sheer + 0.04f, s1.z},
                   {side * s1.halfWidth, s1.sheer - 0.04f, s1.z},
                   {side * s0.halfWidth, s0.sheer - 0.04f, s0.z}, kRubber, Vec3(side, 0, 0));
    }
    return b.Finish(name);
}

std::shared_ptr<Mesh> HullShape::BuildOutboardMesh(float legLength) {
    Builder b;
    // Cowling over the transom, the leg down to the propeller, the anti-cavitation plate and the
    // propeller's hub and blades.
    b.Box({0, 0.22f, -0.2f}, {0.36f, 0.44f, 0.5f}, kTrim);
    b.Box({0, 0.47f, -0.22f}, {0.3f, 0.06f, 0.42f}, kPrimary);
    b.Box({0, -0.5f * legLength, -0.12f}, {0.1f, legLength, 0.2f}, kMetal);
    b.Box({0, -legLength + 0.18f, -0.1f}, {0.3f, 0.025f, 0.34f}, kMetal);
    b.Box({0, -legLength + 0.05f, -0.12f}, {0.12f, 0.12f, 0.3f}, kMetal);
    b.Box({0, -legLength + 0.05f, -0.3f}, {0.36f, 0.06f, 0.03f}, kRubber);
    b.Box({0, -legLength + 0.05f, -0.3f}, {0.06f, 0.36f, 0.03f}, kRubber);
    return b.Finish("Outboard");
}

} // namespace Skerrow
