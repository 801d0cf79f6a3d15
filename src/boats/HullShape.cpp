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
    // A fine entry: the sides close to a point, not to a round nose.
    hw *= std::pow(std::max(0.0f, std::cos(t * Math::PI * 0.5f)), 0.8f);
    s.halfWidth = std::max(hw, 0.005f);
    // The sheer rises to the bow and a little to the stern: the stern squats when the boat runs
    // bow-up at speed, and keeps its topsides out of the water that way.
    const float aft = std::max(0.0f, 1.0f - u / 0.4f);
    s.sheer = h.bowRise * t * t + h.sternRise * aft * aft;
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

namespace {

/// Smooth surfaces: a grid of points whose vertices are shared, normals averaged over the
/// grid's faces, each face wound to face `outward` (hard edges come from separate grids).
void Surface(Builder& b, const std::vector<std::vector<Vec3>>& grid, const std::vector<ColorRGBA>& bandColour,
             const Vec3& outward, bool outwardFromAxis = false) {
    const size_t ni = grid.size(), nj = grid.front().size();
    const auto base = static_cast<uint32_t>(b.v.size());
    std::vector<Vec3> normals(ni * nj, Vec3::Zero());
    auto at = [&](size_t i, size_t j) { return base + static_cast<uint32_t>(i * nj + j); };
    std::vector<uint32_t> tris;
    for (size_t i = 0; i + 1 < ni; ++i)
        for (size_t j = 0; j + 1 < nj; ++j) {
            const Vec3 &p00 = grid[i][j], &p10 = grid[i + 1][j], &p11 = grid[i + 1][j + 1],
                       &p01 = grid[i][j + 1];
            Vec3 nrm = Vec3::Cross(p10 - p00, p11 - p00) + Vec3::Cross(p11 - p00, p01 - p00);
            Vec3 hint = outward;
            if (outwardFromAxis) hint = Vec3(p00.x + p11.x, 0, 0) + outward;
            const bool flip = Vec3::Dot(nrm, hint) < 0;
            if (flip) nrm = -nrm;
            for (size_t k : {i * nj + j, (i + 1) * nj + j, (i + 1) * nj + j + 1, i * nj + j + 1})
                normals[k] += nrm;
            const uint32_t a = at(i, j), c = at(i + 1, j + 1);
            const uint32_t bb = flip ? at(i, j + 1) : at(i + 1, j), d = flip ? at(i + 1, j) : at(i, j + 1);
            tris.insert(tris.end(), {a, bb, c, a, c, d});
        }
    for (size_t i = 0; i < ni; ++i)
        for (size_t j = 0; j < nj; ++j) {
            b.v.push_back(grid[i][j]);
            const Vec3 n = normals[i * nj + j];
            b.n.push_back(n.SqrLength() > 0 ? n.Normalized() : outward.Normalized());
            b.c.push_back(bandColour[std::min(j, bandColour.size() - 1)]);
        }
    b.idx.insert(b.idx.end(), tris.begin(), tris.end());
}

/// A solid of revolution about the axis through `centre` along `axis` (profile: radius, distance
/// along the axis), squashed to `scaleX` across; smooth.
void Lathe(Builder& b, const Vec3& centre, const Vec3& axis, const std::vector<Vec2>& profile, int segments,
           const ColorRGBA& col, float scaleX = 1.0f) {
    const Vec3 a = axis.Normalized();
    const Vec3 u0 = std::fabs(a.y) < 0.9f ? Vec3::Cross(a, Vec3::Up()).Normalized() : Vec3::Right();
    const Vec3 w0 = Vec3::Cross(u0, a).Normalized();
    std::vector<std::vector<Vec3>> grid;
    for (int s = 0; s <= segments; ++s) {
        const float ang = 2 * Math::PI * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 dir = u0 * (std::cos(ang) * scaleX) + w0 * std::sin(ang);
        std::vector<Vec3> row;
        for (const Vec2& p : profile)
            row.push_back(centre + a * p.y + dir * p.x);
        grid.push_back(row);
    }
    // Outward: away from the axis (per face, from its centre).
    const size_t ni = grid.size(), nj = profile.size();
    const auto base = static_cast<uint32_t>(b.v.size());
    std::vector<Vec3> normals(ni * nj, Vec3::Zero());
    for (size_t i = 0; i + 1 < ni; ++i)
        for (size_t j = 0; j + 1 < nj; ++j) {
            const Vec3 &p00 = grid[i][j], &p10 = grid[i + 1][j], &p11 = grid[i + 1][j + 1],
                       &p01 = grid[i][j + 1];
            Vec3 nrm = Vec3::Cross(p10 - p00, p11 - p00) + Vec3::Cross(p11 - p00, p01 - p00);
            const Vec3 mid = (p00 + p11) * 0.5f - centre;
            const Vec3 radial = mid - a * Vec3::Dot(mid, a);
            const bool flip = Vec3::Dot(nrm, radial) < 0;
            if (flip) nrm = -nrm;
            for (size_t k : {i * nj + j, (i + 1) * nj + j, (i + 1) * nj + j + 1, i * nj + j + 1})
                normals[k] += nrm;
            const uint32_t q00 = base + static_cast<uint32_t>(i * nj + j),
                           q11 = q00 + static_cast<uint32_t>(nj) + 1;
            const uint32_t q10 = q00 + static_cast<uint32_t>(nj), q01 = q00 + 1;
            if (flip)
                b.idx.insert(b.idx.end(), {q00, q01, q11, q00, q11, q10});
            else
                b.idx.insert(b.idx.end(), {q00, q10, q11, q00, q11, q01});
        }
    for (size_t i = 0; i < ni; ++i)
        for (size_t j = 0; j < nj; ++j) {
            b.v.push_back(grid[i][j]);
            const Vec3 n = normals[i * nj + j];
            b.n.push_back(n.SqrLength() > 0 ? n.Normalized() : a);
            b.c.push_back(col);
        }
}

/// A round bar from p to q.
void Bar(Builder& b, const Vec3& p, const Vec3& q, float radius, const ColorRGBA& col, int segments = 6) {
    const float len = (q - p).Length();
    Lathe(b, p, q - p, {{0, 0}, {radius, 0}, {radius, len}, {0, len}}, segments, col);
}

/// A ring (the steering wheel's rim) of `radius` about `axis` at `centre`.
void Ring(Builder& b, const Vec3& centre, const Vec3& axis, float radius, float tube, const ColorRGBA& col) {
    const Vec3 a = axis.Normalized();
    const Vec3 u = std::fabs(a.y) < 0.9f ? Vec3::Cross(a, Vec3::Up()).Normalized() : Vec3::Right();
    const Vec3 w = Vec3::Cross(u, a).Normalized();
    constexpr int kSeg = 14;
    for (int s = 0; s < kSeg; ++s) {
        auto pt = [&](int k) {
            const float ang = 2 * Math::PI * static_cast<float>(k) / kSeg;
            return centre + (u * std::cos(ang) + w * std::sin(ang)) * radius;
        };
        Bar(b, pt(s), pt(s + 1), tube, col, 4);
    }
}

} // namespace

std::shared_ptr<Mesh> HullShape::BuildMesh(int detail) const {
    Builder b;
    const bool fine = detail <= 0; // the far version keeps the shapes, not the small parts
    const int kStations = fine ? 24 : 10;
    std::vector<Station> st;
    for (int i = 0; i <= kStations; ++i)
        st.push_back(StationAt(*this, static_cast<float>(i) / kStations));
    const float bowStart = 1.0f - stemRake;

    // The sections: keel, a strake halfway out the bottom, the chine, a knuckle in the topsides
    // (which flare out towards the bow), the sheer.
    for (float side : {-1.0f, 1.0f}) {
        std::vector<std::vector<Vec3>> bottom, topsides;
        for (int i = 0; i <= kStations; ++i) {
            const Station& s = st[static_cast<size_t>(i)];
            const float u = static_cast<float>(i) / kStations;
            const float bow = u > bowStart ? (u - bowStart) / stemRake : 0.0f;
            const float chineHw = s.chineHalfWidth * (1.0f - 0.25f * bow);
            const Vec3 keel{0, s.keel, s.z}, chine{side * chineHw, s.chine, s.z};
            // A slightly convex V: the strake point sits a little below the straight line.
            const Vec3 strake = Vec3::Lerp(keel, chine, 0.5f) + Vec3(0, -0.025f * (1 - bow), 0);
            bottom.push_back({keel, strake, chine});
            const float flare =
                0.06f * bow * (1 - bow) * 4; // most flare between the bow's start and its point
            const Vec3 sheer{side * (s.halfWidth + flare * 0.3f), s.sheer, s.z};
            const Vec3 knuckle = Vec3::Lerp(chine, sheer, 0.45f) + Vec3(side * 0.03f, 0, 0);
            const Vec3 stripe = Vec3::Lerp(knuckle, sheer, 0.6f);
            topsides.push_back({chine, knuckle, stripe, sheer});
        }
        Surface(b, bottom, {kTrim, kTrim, kTrim}, Vec3(side, -1, 0));
        Surface(b, topsides, {kPrimary, kPrimary, kTrim, kTrim}, Vec3(side, 0.1f, 0));
    }

    // Transom: the stern section, filled, with a dark stripe of rubbing strake above.
    const Station& t = st.front();
    const Vec3 back{0, 0, -1};
    for (float side : {-1.0f, 1.0f}) {
        const float half = t.chineHalfWidth;
        const Vec3 knuckle =
            Vec3::Lerp(Vec3(side * half, t.chine, t.z), Vec3(side * t.halfWidth, t.sheer, t.z), 0.45f) +
            Vec3(side * 0.03f, 0, 0);
        b.Quad({0, t.sheer, t.z}, {side * t.halfWidth, t.sheer, t.z}, knuckle, {0, t.chine, t.z}, kPrimary,
               back);
        b.Quad({0, t.chine, t.z}, knuckle, {side * half, t.chine, t.z}, {0, t.chine, t.z}, kPrimary, back);
        b.Tri({0, t.chine, t.z}, {side * half, t.chine, t.z}, {0, t.keel, t.z}, kTrim, back);
    }

    // The deck: side decks along the whole length, a foredeck ahead of the cockpit, an aft deck
    // over the motor well; the cockpit between, sunk below the deck.
    const float cockpitFront = 0.1f * length, cockpitBack = -0.36f * length;
    const float floorY = -0.42f * depth - 0.05f;
    auto inner = [](const Station& s) { return s.halfWidth * 0.72f; };
    auto camber = [](const Station& s, float x) {
        return s.sheer + 0.05f * (1 - (x * x) / std::max(s.halfWidth * s.halfWidth, 1e-4f));
    };
    for (float side : {-1.0f, 1.0f}) {
        std::vector<std::vector<Vec3>> sideDeck;
        for (const Station& s : st) {
            const float xi = std::min(inner(s), s.halfWidth);
            sideDeck.push_back({{side * s.halfWidth, s.sheer, s.z}, {side * xi, camber(s, xi), s.z}});
        }
        Surface(b, sideDeck, {kDeck, kDeck}, Vec3(0, 1, 0));
    }
    std::vector<std::vector<Vec3>> fore, aft;
    for (const Station& s : st) {
        std::vector<Vec3> row;
        for (int k = -2; k <= 2; ++k) {
            const float x = inner(s) * static_cast<float>(k) / 2.0f;
            row.push_back({x, camber(s, x), s.z});
        }
        if (s.z >= cockpitFront) fore.push_back(row);
        if (s.z <= cockpitBack) aft.push_back(row);
    }
    // The rows nearest the cockpit's ends close the deck over them.
    auto rowAt = [&](float z) {
        std::vector<Vec3> row;
        float u = (z + 0.5f * length) / length;
        const Station s = StationAt(*this, u);
        for (int k = -2; k <= 2; ++k) {
            const float x = inner(s) * static_cast<float>(k) / 2.0f;
            row.push_back({x, camber(s, x), z});
        }
        return row;
    };
    fore.insert(fore.begin(), rowAt(cockpitFront));
    aft.push_back(rowAt(cockpitBack));
    if (fore.size() > 1) Surface(b, fore, {kDeck}, Vec3(0, 1, 0));
    if (aft.size() > 1) Surface(b, aft, {kDeck}, Vec3(0, 1, 0));
    {
        // Cockpit: floor, side walls, front and back walls, in the fixed colour a shade darker.
        const ColorRGBA floorCol{0, 0, 1, 0.7f}, wallCol{0, 0, 1, 0.8f};
        const float zs[2] = {cockpitBack, cockpitFront};
        const Station s0 = StationAt(*this, (zs[0] + 0.5f * length) / length);
        const Station s1 = StationAt(*this, (zs[1] + 0.5f * length) / length);
        const float w0 = inner(s0), w1 = inner(s1);
        b.Quad({-w0, floorY, zs[0]}, {w0, floorY, zs[0]}, {w1, floorY, zs[1]}, {-w1, floorY, zs[1]}, floorCol,
               Vec3(0, 1, 0));
        for (float side : {-1.0f, 1.0f}) {
            b.Quad({side * w0, camber(s0, w0), zs[0]}, {side * w1, camber(s1, w1), zs[1]},
                   {side * w1, floorY, zs[1]}, {side * w0, floorY, zs[0]}, wallCol, Vec3(-side, 0, 0));
        }
        b.Quad({-w1, camber(s1, w1), zs[1]}, {w1, camber(s1, w1), zs[1]}, {w1, floorY, zs[1]},
               {-w1, floorY, zs[1]}, wallCol, Vec3(0, 0, -1));
        b.Quad({-w0, camber(s0, w0), zs[0]}, {w0, camber(s0, w0), zs[0]}, {w0, floorY, zs[0]},
               {-w0, floorY, zs[0]}, wallCol, Vec3(0, 0, 1));

        // Seats: a bench aft, and the helm seat and its mate forward, each with a backrest.
        const float seatZ = cockpitFront - 0.95f;
        for (float x : {-0.45f * w1, 0.45f * w1}) {
            b.Box({x, floorY + 0.22f, seatZ}, {0.5f * w1, 0.14f, 0.45f}, kRubber);
            b.Box({x, floorY + 0.12f, seatZ}, {0.3f * w1, 0.22f, 0.3f}, kMetal);
            b.Box({x, floorY + 0.5f, seatZ - 0.24f}, {0.5f * w1, 0.45f, 0.1f}, kRubber);
        }
        b.Box({0, floorY + 0.2f, cockpitBack + 0.3f}, {1.6f * w0, 0.4f, 0.5f}, kRubber);

        // Console with its wheel, starboard of centre at the front of the cockpit.
        const float cx = 0.45f * w1, cz = cockpitFront - 0.25f;
        b.Box({cx, floorY + 0.42f, cz}, {0.5f * w1, 0.84f, 0.4f}, kDeck);
        b.Box({cx, floorY + 0.86f, cz - 0.05f}, {0.45f * w1, 0.06f, 0.3f}, kRubber); // dash
        const Vec3 wheel{cx, floorY + 0.95f, cz - 0.28f};
        const Vec3 wheelAxis = Vec3(0, 0.55f, -1).Normalized();
        if (fine) {
            Ring(b, wheel, wheelAxis, 0.17f, 0.018f, kRubber);
            Bar(b, wheel, wheel + wheelAxis * 0.14f, 0.02f, kMetal, 4);
            Bar(b, wheel + Vec3(-0.16f, 0, 0), wheel + Vec3(0.16f, 0, 0), 0.012f, kMetal, 4);
        }

        // The driver at the helm: seated, hands on the wheel, a helmet in the trim colour.
        const Vec3 hip{cx, floorY + 0.32f, seatZ - 0.05f};
        Lathe(b, hip, Vec3::Up(),
              {{0.0f, 0.0f}, {0.17f, 0.02f}, {0.19f, 0.25f}, {0.2f, 0.45f}, {0.12f, 0.58f}, {0.0f, 0.6f}}, 8,
              ColorRGBA{0, 0, 1, 0.35f}, 1.25f);
        const Vec3 neck = hip + Vec3(0, 0.6f, 0);
        Lathe(b, neck + Vec3(0, 0.02f, 0), Vec3::Up(),
              {{0.0f, 0.0f}, {0.1f, 0.03f}, {0.13f, 0.13f}, {0.12f, 0.22f}, {0.06f, 0.28f}, {0.0f, 0.29f}},
              10, kTrim);
        for (float sx : {-1.0f, 1.0f}) {
            if (!fine) break;
            const Vec3 shoulder = hip + Vec3(sx * 0.2f, 0.52f, 0.02f);
            const Vec3 hand = wheel + Vec3(sx * 0.15f, 0.02f, 0);
            const Vec3 elbow = (shoulder + hand) * 0.5f + Vec3(sx * 0.06f, -0.12f, 0);
            Bar(b, shoulder, elbow, 0.05f, ColorRGBA{0, 0, 1, 0.35f});
            Bar(b, elbow, hand, 0.045f, ColorRGBA{0, 0, 1, 0.35f});
            // Thighs forward on the seat, shins down to the floor.
            const Vec3 knee = hip + Vec3(sx * 0.1f, 0.02f, 0.42f);
            Bar(b, hip + Vec3(sx * 0.1f, 0.0f, 0), knee, 0.07f, kRubber);
            Bar(b, knee, Vec3(knee.x, floorY + 0.02f, knee.z + 0.08f), 0.06f, kRubber);
        }
    }

    // Windscreen: wrapped round the front of the cockpit, leaning back, on a thin frame.
    if (screen > 0) {
        const Station s1 = StationAt(*this, (cockpitFront + 0.5f * length) / length);
        const float w = inner(s1) * 1.05f, z = cockpitFront + 0.05f;
        constexpr int kPanels = 6;
        std::vector<std::vector<Vec3>> glass;
        for (int k = 0; k <= kPanels; ++k) {
            const float a = -1.0f + 2.0f * static_cast<float>(k) / kPanels;
            const float wrap = 0.35f * (1 - a * a); // the middle stands furthest forward
            const Vec3 foot{a * w, camber(s1, a * w) - 0.01f, z + wrap - 0.35f};
            const Vec3 top{a * w * 0.92f, foot.y + screen, foot.z - 0.45f * screen};
            glass.push_back({foot, top});
        }
        Surface(b, glass, {kGlass, kGlass}, Vec3(0, 0.4f, 1));
        for (int k = 0; k < kPanels && fine; ++k)
            Bar(b, glass[static_cast<size_t>(k)][1], glass[static_cast<size_t>(k) + 1][1], 0.015f, kMetal, 4);
    }

    // Rubbing strake along the sheer.
    for (float side : {-1.0f, 1.0f}) {
        if (!fine) break;
        std::vector<std::vector<Vec3>> strake;
        for (const Station& s : st)
            strake.push_back({{side * (s.halfWidth + 0.025f), s.sheer + 0.03f, s.z},
                              {side * (s.halfWidth + 0.035f), s.sheer - 0.02f, s.z},
                              {side * (s.halfWidth + 0.01f), s.sheer - 0.06f, s.z}});
        Surface(b, strake, {kRubber, kRubber, kRubber}, Vec3(side, 0, 0));
    }
    return b.Finish(name);
}

std::shared_ptr<Mesh> HullShape::BuildOutboardMesh(float legLength) {
    Builder b;
    // Cowling over the transom (rounded, in the livery), its lower case, the leg down to the
    // gearcase, the anti-cavitation plate. The propeller is a mesh of its own (it turns).
    Lathe(b, {0, 0.02f, -0.2f}, Vec3::Up(),
          {{0.0f, 0.0f},
           {0.2f, 0.0f},
           {0.23f, 0.18f},
           {0.24f, 0.34f},
           {0.2f, 0.46f},
           {0.1f, 0.52f},
           {0.0f, 0.53f}},
          12, kPrimary, 0.72f);
    Lathe(b, {0, 0.36f, -0.2f}, Vec3::Up(), {{0.242f, 0.0f}, {0.246f, 0.04f}}, 12, kTrim, 0.72f);
    Lathe(b, {0, -0.2f, -0.15f}, Vec3::Up(),
          {{0.0f, 0.0f}, {0.13f, 0.0f}, {0.15f, 0.18f}, {0.16f, 0.22f}, {0.0f, 0.22f}}, 10, kMetal, 0.8f);
    Lathe(b, {0, -legLength + 0.12f, -0.13f}, Vec3::Up(), {{0.07f, 0.0f}, {0.07f, legLength - 0.3f}}, 8,
          kMetal, 0.55f);
    b.Box({0, -legLength + 0.18f, -0.12f}, {0.3f, 0.02f, 0.38f}, kMetal);
    Lathe(b, {0, -legLength + 0.05f, 0.05f}, Vec3(0, 0, -1),
          {{0.0f, 0.0f}, {0.05f, 0.02f}, {0.065f, 0.12f}, {0.06f, 0.3f}, {0.03f, 0.34f}}, 8, kMetal);
    b.Box({0, -legLength - 0.04f, -0.1f}, {0.025f, 0.12f, 0.2f}, kMetal); // skeg
    return b.Finish("Outboard");
}

std::shared_ptr<Mesh> HullShape::BuildPropellerMesh() {
    // Three blades round a hub, about the z axis; the blades are pitched so their turning reads.
    Builder b;
    Lathe(b, {0, 0, 0.02f}, Vec3(0, 0, -1),
          {{0.0f, 0.0f}, {0.045f, 0.0f}, {0.045f, 0.08f}, {0.02f, 0.12f}, {0.0f, 0.125f}}, 8, kMetal);
    for (int k = 0; k < 3; ++k) {
        const float a = 2 * Math::PI * static_cast<float>(k) / 3;
        const Vec3 r{std::cos(a), std::sin(a), 0}, t{-std::sin(a), std::cos(a), 0};
        const Vec3 root = r * 0.04f, tip = r * 0.17f;
        const Vec3 lead = t * 0.05f + Vec3(0, 0, 0.03f), trail = t * -0.04f + Vec3(0, 0, -0.03f);
        b.Quad(root + lead * 0.6f, tip + lead, tip + trail, root + trail * 0.6f, kMetal, Vec3(0, 0, 1));
        b.Quad(root + lead * 0.6f, tip + lead, tip + trail, root + trail * 0.6f, kMetal, Vec3(0, 0, -1));
    }
    return b.Finish("Propeller");
}

} // namespace Skerrow
