/*
 * Builds the scenery's meshes in code from a few simple solids. Each public function starts a
 * local builder, adds tubes, balls, boxes and flat triangles in the model's own coordinates, and
 * hands the result over as one mesh. Solids get their facing from a point inside them, so their
 * corner order is free, while flat pieces keep the order and normal the caller gives. Seeded
 * shapes draw their sizes from a small hash in sequence, so adding, removing or reordering a draw
 * changes what a given seed produces.
 */
#include "scenery/SceneryMeshes.h"

#include <cmath>
#include <vector>

namespace Skerrow::SceneryMeshes {

namespace {

constexpr float kTau = 6.2831853f;

// A tiny deterministic generator for shape variation.
struct Hash {
    // Xorshift state. Zero would stay zero for good, and the added constant keeps seed 0 away from
    // it.
    uint32_t s;
    explicit Hash(unsigned seed) : s(seed * 747796405u + 2891336453u) {}
    float Next() {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        // Dropping 8 bits leaves 24, which a float holds exactly, so the result is at least 0 and
        // stays below 1.
        return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
    }
};

// Triangles do not share corners, which gives each facet its own flat normal and colour. Add parts
// in any order, then call Make once at the end.
class Builder {
public:
    // A triangle with its own normal, turned to face away from `inside`.
    void Tri(Vec3 a, Vec3 b, Vec3 c, const ColorRGBA& col, const Vec3& inside) {
        Vec3 n = Vec3::Cross(b - a, c - a);
        // Skips triangles without area, whose normal could not be normalised. Tubes that end in a
        // point and the top row of a ball produce them as a matter of course.
        if (n.SqrLength() < 1e-12f) return;
        n = n.Normalized();
        if (Vec3::Dot(n, (a + b + c) * (1.0f / 3.0f) - inside) < 0) {
            n = n * -1.0f;
            // Swapping two corners reverses the winding, so it stays in step with the flipped
            // normal.
            std::swap(b, c);
        }
        Add(a, b, c, n, col);
    }
    // A double-sided leaf or sail: normal given (it lights from that side).
    void Flat(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, const ColorRGBA& col) {
        // Nothing is checked or turned here: corner order and normal go in as given, and an empty
        // triangle is kept.
        Add(a, b, c, n, col);
    }
    // A ring-to-ring tube from (c0, r0) to (c1, r1), closed at the ends when asked.
    void Tube(const Vec3& c0, float r0, const Vec3& c1, float r1, int seg, const ColorRGBA& col,
              bool caps = true) {
        Vec3 axis = (c1 - c0);
        const Vec3 mid = (c0 + c1) * 0.5f;
        // Ends that coincide leave no direction to normalise, so the tube falls back to an upright
        // axis.
        axis = axis.SqrLength() > 1e-10f ? axis.Normalized() : Vec3::Up();
        // The cross product with Up shrinks to nothing as the axis nears vertical, so steep tubes
        // take Right instead. For a steep tube that leans a little, the rings are therefore not
        // quite square to the axis.
        Vec3 u = std::fabs(axis.y) < 0.9f ? Vec3::Cross(axis, Vec3::Up()).Normalized() : Vec3::Right();
        Vec3 w = Vec3::Cross(axis, u);
        for (int i = 0; i < seg; ++i) {
            const float a0 = kTau * static_cast<float>(i) / static_cast<float>(seg);
            const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(seg);
            const Vec3 d0 = u * std::cos(a0) + w * std::sin(a0), d1 = u * std::cos(a1) + w * std::sin(a1);
            const Vec3 p00 = c0 + d0 * r0, p01 = c0 + d1 * r0, p10 = c1 + d0 * r1, p11 = c1 + d1 * r1;
            Tri(p00, p01, p11, col, mid);
            Tri(p00, p11, p10, col, mid);
            // A cap is judged from a point nudged towards the other end. Without the nudge, a tube
            // of no length would have its middle in the cap's own plane and no side to face away
            // from.
            if (caps && r0 > 0) Tri(c0, p00, p01, col, mid + axis * 0.001f);
            if (caps && r1 > 0) Tri(c1, p10, p11, col, mid - axis * 0.001f);
        }
    }
    // A squashed ball of `seg` x `seg / 2` facets.
    void Ball(const Vec3& c, const Vec3& radii, int seg, const ColorRGBA& col, float heightShareLo = -1,
              float heightShareHi = -1) {
        // At least two rings, since a single one would join pole to pole and enclose nothing.
        const int rings = std::max(2, seg / 2);
        auto at = [&](int i, int j) {
            const float th = kTau * static_cast<float>(i) / static_cast<float>(seg);
            const float ph = 3.14159265f * static_cast<float>(j) / static_cast<float>(rings);
            return c + Vec3(std::cos(th) * std::sin(ph) * radii.x, std::cos(ph) * radii.y,
                            std::sin(th) * std::sin(ph) * radii.z);
        };
        for (int j = 0; j < rings; ++j)
            for (int i = 0; i < seg; ++i) {
                const Vec3 a = at(i, j), b = at(i + 1, j), d = at(i, j + 1), e = at(i + 1, j + 1);
                ColorRGBA k = col;
                if (heightShareLo >= 0) {
                    // Clouds: red holds the height share inside the cloud (lighter on top).
                    const float h = (a.y - c.y) / std::max(radii.y, 1e-3f) * 0.5f + 0.5f;
                    // The share is taken at the facet's upper edge and within this ball alone.
                    // With 4 rings and a range of 0 to 1, the rows from top to bottom get 1, 0.85,
                    // 0.5 and 0.15. A negative low bound, the default, leaves the colour as
                    // passed.
                    k.r = heightShareLo + (heightShareHi - heightShareLo) * h;
                }
                Tri(a, b, e, k, c);
                Tri(a, e, d, k, c);
            }
    }
    void BoxAt(const Vec3& c, const Vec3& size, const ColorRGBA& col) {
        const Vec3 h = size * 0.5f;
        Vec3 p[8];
        // Bits 0, 1 and 2 of the corner number pick the +x, +y and +z side, so corner 5 is +x, -y,
        // +z.
        for (int i = 0; i < 8; ++i)
            p[i] = c + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        // Corners must run round each face, because it is split along the diagonal from the first
        // to the third. The direction does not matter, as Tri turns the triangles outward.
        const int f[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& q : f) {
            Tri(p[q[0]], p[q[1]], p[q[2]], col, c);
            Tri(p[q[0]], p[q[2]], p[q[3]], col, c);
        }
    }
    std::shared_ptr<Mesh> Make(const char* name) {
        auto m = std::make_shared<Mesh>(name);
        // Sized before the positions are handed over below. The builder must not be used again
        // after this.
        std::vector<uint32_t> idx(pos_.size());
        for (size_t i = 0; i < idx.size(); ++i)
            idx[i] = static_cast<uint32_t>(i);
        m->SetVertices(std::move(pos_));
        m->SetNormals(std::move(nrm_));
        m->SetColors(std::move(col_));
        m->SetTriangles(std::move(idx));
        m->RecalculateBounds();
        return m;
    }

private:
    void Add(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, const ColorRGBA& col) {
        // Clockwise seen from the normal's side (front faces are clockwise), so a shader that
        // culls back faces keeps the side that was meant to show.
        pos_.push_back(a), pos_.push_back(b), pos_.push_back(c);
        for (int i = 0; i < 3; ++i)
            nrm_.push_back(n), col_.push_back(col);
    }
    // Parallel arrays, one entry per corner, grown together by Add.
    std::vector<Vec3> pos_, nrm_;
    std::vector<ColorRGBA> col_;
};

// Alpha 1 keeps these paints from being taken for lamps.
const ColorRGBA kRed{0.85f, 0.12f, 0.1f, 1}, kWhite{0.95f, 0.95f, 0.92f, 1}, kDark{0.18f, 0.18f, 0.2f, 1};

} // namespace

std::shared_ptr<Mesh> Buoy() {
    Builder b;
    b.Tube({0, -0.35f, 0}, 0.45f, {0, 0.15f, 0}, 0.55f, 10, kRed);
    b.Tube({0, 0.15f, 0}, 0.55f, {0, 0.45f, 0}, 0.3f, 10, kWhite);
    // Parts overlap so that no gap shows: the pole ends at 1.3 inside the disc that starts at
    // 1.25, and the lamp's lowest point, 1.34, sits just below the disc's top.
    b.Tube({0, 0.45f, 0}, 0.07f, {0, 1.3f, 0}, 0.07f, 6, kDark);
    b.Tube({0, 1.25f, 0}, 0.25f, {0, 1.35f, 0}, 0.25f, 8, kRed);
    b.Ball({0, 1.5f, 0}, {0.14f, 0.16f, 0.14f}, 8, {1.0f, 0.85f, 0.3f, 0}); // the lamp
    return b.Make("Buoy");
}

std::shared_ptr<Mesh> Windsurfer(const ColorRGBA& sail) {
    Builder b;
    // Board: a long flat box, a rounded nose.
    b.BoxAt({0, 0.05f, 0}, {0.65f, 0.1f, 2.6f}, kWhite);
    b.Tube({0, 0.05f, 1.3f}, 0.32f, {0, 0.05f, 1.55f}, 0.08f, 6, kWhite);
    // Mast leaning back, sail to port.
    const Vec3 foot{0, 0.1f, 0.3f}, top{-0.2f, 4.6f, -0.1f};
    b.Tube(foot, 0.04f, top, 0.03f, 5, kDark, false);
    const Vec3 clew{-1.9f, 1.6f, -1.1f};
    const Vec3 n = Vec3::Cross(top - foot, clew - foot).Normalized();
    b.Flat(foot, top, clew, n, sail);
    // The same triangle with its order and normal reversed, so the sail has a properly lit face on
    // either side.
    b.Flat(foot, clew, top, n * -1.0f, sail);
    // The rider: legs, body, head, leaning out to starboard.
    const ColorRGBA skin{0.8f, 0.6f, 0.45f, 1}, suit{0.1f, 0.15f, 0.3f, 1};
    b.Tube({0.15f, 0.1f, -0.3f}, 0.09f, {0.35f, 0.95f, -0.25f}, 0.1f, 5, suit);
    b.Tube({0.35f, 0.95f, -0.25f}, 0.16f, {0.55f, 1.6f, -0.2f}, 0.15f, 6, suit);
    b.Ball({0.6f, 1.8f, -0.2f}, {0.12f, 0.13f, 0.12f}, 6, skin);
    b.Tube({0.5f, 1.5f, -0.2f}, 0.05f, {-0.4f, 1.6f, -0.45f}, 0.05f, 4, skin, false);
    return b.Make("Windsurfer");
}

std::shared_ptr<Mesh> Palm(unsigned seed) {
    Hash h(seed);
    Builder b;
    const ColorRGBA bark{0.45f, 0.33f, 0.22f, 0};
    const float height = 7.0f + h.Next() * 3.5f;
    const float lean = 0.6f + h.Next() * 1.4f, dir = h.Next() * kTau;
    const Vec3 side(std::cos(dir), 0, std::sin(dir));
    const int segs = 5;
    Vec3 prev{0, 0, 0};
    for (int i = 1; i <= segs; ++i) {
        const float s = static_cast<float>(i) / segs;
        // The sideways shift grows with the square of the height share, so the trunk leaves the
        // ground upright and bends more towards the crown.
        const Vec3 p = side * (lean * s * s) + Vec3(0, height * s, 0);
        ColorRGBA c = bark;
        c.a = s * 0.6f;
        // Radii meet at the joints because one segment is a fifth of the height: the first ends at
        // 0.26 - 0.02 = 0.24, and the second starts at 0.28 - 0.04 = 0.24. Changing the segment
        // count means changing these constants too.
        b.Tube(prev, 0.28f - 0.1f * s, p, 0.26f - 0.1f * s, 6, c, false);
        prev = p;
    }
    const Vec3 crown = prev;
    const int fronds = 8;
    for (int i = 0; i < fronds; ++i) {
        // The jitter stays under 0.4 of a 45 degree slot, so neighbouring fronds keep at least 27
        // degrees between them.
        const float a = kTau * (static_cast<float>(i) + h.Next() * 0.4f) / fronds;
        const Vec3 out(std::cos(a), 0, std::sin(a));
        const Vec3 across = Vec3::Cross(Vec3::Up(), out);
        const float len = 3.2f + h.Next() * 1.2f;
        // Braces evaluate their values left to right, which fixes the order of the two draws.
        const ColorRGBA leaf{0.2f + h.Next() * 0.08f, 0.5f + h.Next() * 0.12f, 0.16f, 1};
        // Two drooping segments a frond.
        const Vec3 p0 = crown, p1 = crown + out * (len * 0.5f) + Vec3(0, 0.5f, 0),
                   p2 = crown + out * len + Vec3(0, -1.4f, 0);
        const float w = 0.55f;
        b.Flat(p0, p1 + across * w, p1 - across * w, Vec3::Up(), leaf);
        b.Flat(p1 - across * w, p1 + across * w, p2, Vec3(0, 1, 0), leaf);
    }
    b.Ball(crown, {0.35f, 0.3f, 0.35f}, 6, {0.35f, 0.28f, 0.12f, 0.8f});
    return b.Make("Palm");
}

std::shared_ptr<Mesh> PalmFar() {
    Builder b;
    // Four open sides make the trunk just 8 triangles. Its alpha of 0 keeps it still while the
    // crown sways fully.
    b.Tube({0, 0, 0}, 0.25f, {0, 8, 0}, 0.18f, 4, {0.45f, 0.33f, 0.22f, 0}, false);
    b.Ball({0, 8.0f, 0}, {3.0f, 0.9f, 3.0f}, 6, {0.22f, 0.5f, 0.17f, 1});
    return b.Make("PalmFar");
}

std::shared_ptr<Mesh> GrassClump(unsigned seed) {
    Hash h(seed);
    Builder b;
    for (int i = 0; i < 7; ++i) {
        const float a = h.Next() * kTau, r = h.Next() * 0.35f;
        const Vec3 base(std::cos(a) * r, 0, std::sin(a) * r);
        const float lean = 0.2f + h.Next() * 0.3f, ht = 0.5f + h.Next() * 0.5f;
        // Blades lean the same way they are offset from the middle, so the clump opens outward.
        const Vec3 out(std::cos(a), 0, std::sin(a));
        const Vec3 across = Vec3::Cross(Vec3::Up(), out) * 0.09f;
        const ColorRGBA g{0.42f + h.Next() * 0.15f, 0.55f + h.Next() * 0.1f, 0.22f, 0};
        ColorRGBA tip = g;
        tip.a = 1;
        b.Flat(base - across, base + across, base + out * lean + Vec3(0, ht, 0), Vec3::Up(), tip);
    }
    return b.Make("Grass");
}

std::shared_ptr<Mesh> LighthouseTower() {
    Builder b;
    const int bands = 4;
    for (int i = 0; i < bands; ++i) {
        const float y0 = 14.0f * static_cast<float>(i) / bands,
                    y1 = 14.0f * static_cast<float>(i + 1) / bands;
        // Radius follows from height alone, so bands meet without a step: 2.2 at the ground, 1.99
        // at 3.5 m, 1.36 at the top, where the wider gallery covers the open end.
        const float r0 = 2.2f - 0.06f * y0, r1 = 2.2f - 0.06f * y1;
        b.Tube({0, y0, 0}, r0, {0, y1, 0}, r1, 14, i % 2 ? kRed : kWhite, false);
    }
    b.Tube({0, 14.0f, 0}, 2.1f, {0, 14.4f, 0}, 2.1f, 14, kDark);           // gallery
    b.Tube({0, 14.4f, 0}, 1.1f, {0, 14.6f, 0}, 1.1f, 10, kDark);           // lantern base
    // The space from 14.6 to 16.2 is left for LighthouseLamp, whose glazing fills exactly that
    // height when both meshes share an origin.
    b.Tube({0, 16.2f, 0}, 1.2f, {0, 17.2f, 0}, 0.0f, 10, kRed);            // roof
    b.BoxAt({0, 0.3f, 2.1f}, {1.0f, 0.6f, 0.5f}, {0.6f, 0.58f, 0.55f, 1}); // step
    b.BoxAt({0, 1.2f, 2.12f}, {0.7f, 1.6f, 0.1f}, kDark);                  // door
    return b.Make("LighthouseTower");
}

std::shared_ptr<Mesh> LighthouseLamp() {
    Builder b;
    const ColorRGBA lamp{1.0f, 0.92f, 0.6f, 0};
    b.Tube({0, 14.6f, 0}, 0.9f, {0, 16.2f, 0}, 0.9f, 8, {0.55f, 0.7f, 0.75f, 1}, false); // glazing
    b.Ball({0, 15.4f, 0}, {0.5f, 0.55f, 0.5f}, 8, lamp);
    // The lens panels that sweep round.
    b.BoxAt({0, 15.4f, 0.75f}, {0.7f, 0.7f, 0.12f}, lamp);
    // Opposite the first panel across the y axis, about which the mesh has to turn to stay centred
    // in the tower.
    b.BoxAt({0, 15.4f, -0.75f}, {0.7f, 0.7f, 0.12f}, lamp);
    return b.Make("LighthouseLamp");
}

std::shared_ptr<Mesh> PierSection() {
    Builder b;
    const ColorRGBA wood{0.55f, 0.42f, 0.3f, 1}, pile{0.32f, 0.26f, 0.2f, 1};
    // Planks 0.5 wide every 0.6 leave gaps of 0.1. They end 0.05 short of the 3 m beams, so
    // sections placed 3 m apart keep the same gap across the joint.
    for (int i = 0; i < 5; ++i)
        b.BoxAt({0, 1.25f, -1.2f + 0.6f * static_cast<float>(i)}, {3.0f, 0.1f, 0.5f}, wood);
    b.BoxAt({-1.3f, 1.1f, 0}, {0.2f, 0.2f, 3.0f}, pile);
    b.BoxAt({1.3f, 1.1f, 0}, {0.2f, 0.2f, 3.0f}, pile);
    b.Tube({-1.3f, -3.0f, 0}, 0.16f, {-1.3f, 1.7f, 0}, 0.16f, 6, pile);
    b.Tube({1.3f, -3.0f, 0}, 0.16f, {1.3f, 1.7f, 0}, 0.16f, 6, pile);
    return b.Make("PierSection");
}

std::shared_ptr<Mesh> Cloud(unsigned seed) {
    Hash h(seed);
    Builder b;
    // Gives 5 to 8 puffs, as the draw stays below 1.
    const int puffs = 5 + static_cast<int>(h.Next() * 4);
    for (int i = 0; i < puffs; ++i) {
        const float x = (h.Next() - 0.5f) * 110.0f, z = (h.Next() - 0.5f) * 50.0f;
        const float r = 22.0f + h.Next() * 22.0f;
        b.Ball({x, r * 0.15f, z}, {r, r * 0.45f, r * 0.8f}, 8, {1, 1, 1, 1}, 0.0f, 1.0f);
    }
    return b.Make("Cloud");
}

std::shared_ptr<Mesh> BoatLamps(float length, float beam) {
    Builder b;
    // Measured from an origin amidships: a hull 6 long and 2 wide has its side lamps at x = 0.95
    // either way and z = 1.2, and its stern light at z = -2.7.
    const float y = 0.9f, half = beam * 0.5f - 0.05f, bow = length * 0.2f;
    b.Ball({-half, y, bow}, {0.07f, 0.07f, 0.07f}, 6, {1.0f, 0.1f, 0.05f, 0});
    b.Ball({half, y, bow}, {0.07f, 0.07f, 0.07f}, 6, {0.1f, 1.0f, 0.2f, 0});
    b.Tube({0, 0.6f, -length * 0.45f}, 0.03f, {0, 1.4f, -length * 0.45f}, 0.03f, 4, kDark, false);
    b.Ball({0, 1.45f, -length * 0.45f}, {0.08f, 0.08f, 0.08f}, 6, {1.0f, 0.95f, 0.85f, 0});
    return b.Make("BoatLamps");
}

} // namespace Skerrow::SceneryMeshes
