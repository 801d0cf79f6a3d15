#include "boats/HullContact.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"

namespace Skerrow {
namespace {

// The enabled contacts, in the order they were enabled (per runtime: races in parallel tests
// never meet).
struct Registry final : RuntimeSystem {
    explicit Registry(Runtime&) {}
    std::vector<HullContact*> hulls;
};

struct Footprint {
    Vec2 centre, forward, right;
    float halfLength, halfBeam;
};

Footprint FootprintOf(const HullContact& h, const Vec3& shift = {}) {
    const Transform& t = h.transform();
    Vec3 f = t.forward();
    Vec2 fw{f.x, f.z};
    const float len = std::sqrt(fw.x * fw.x + fw.y * fw.y);
    fw = len > 1e-5f ? Vec2{fw.x / len, fw.y / len} : Vec2{0, 1};
    const Vec3 p = t.position() + shift;
    return {{p.x, p.z}, fw, {fw.y, -fw.x}, h.halfLength, h.halfBeam};
}

float Dot(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}

float Radius(const Footprint& f, const Vec2& axis) {
    return f.halfLength * std::fabs(Dot(f.forward, axis)) + f.halfBeam * std::fabs(Dot(f.right, axis));
}

} // namespace

float HullContact::Overlap(const HullContact& a, const HullContact& b, Vec3& normal) {
    return Overlap(a, {}, b, {}, normal);
}

float HullContact::Overlap(const HullContact& a, const Vec3& shiftA, const HullContact& b, const Vec3& shiftB,
                           Vec3& normal) {
    const Footprint fa = FootprintOf(a, shiftA), fb = FootprintOf(b, shiftB);
    const Vec2 d{fb.centre.x - fa.centre.x, fb.centre.y - fa.centre.y};
    float best = 1e30f;
    Vec2 bestAxis{1, 0};
    for (const Vec2& axis : {fa.forward, fa.right, fb.forward, fb.right}) {
        const float along = Dot(d, axis);
        const float depth = Radius(fa, axis) + Radius(fb, axis) - std::fabs(along);
        if (depth <= 0) return 0; // a separating axis: apart
        if (depth < best) {
            best = depth;
            bestAxis = along >= 0 ? axis : Vec2{-axis.x, -axis.y};
        }
    }
    normal = {bestAxis.x, 0, bestAxis.y};
    return best;
}

void HullContact::OnEnable() {
    _rb = gameObject().GetComponent<Rigidbody>();
    auto& hulls = gameObject().runtime().System<Registry>().hulls;
    if (std::find(hulls.begin(), hulls.end(), this) == hulls.end()) hulls.push_back(this);
}

void HullContact::OnDisable() {
    auto& hulls = gameObject().runtime().System<Registry>().hulls;
    std::erase(hulls, this);
}

void HullContact::FixedUpdate() {
    if (!_rb || _rb->isKinematic()) return;
    const auto& hulls = gameObject().runtime().System<Registry>().hulls;
    // Each pair once: this hull against those enabled after it.
    auto self = std::find(hulls.begin(), hulls.end(), this);
    if (self == hulls.end()) return;
    for (auto it = self + 1; it != hulls.end(); ++it) {
        HullContact& other = **it;
        Rigidbody* rb = other._rb;
        if (!rb || rb->isKinematic()) continue;
        // Where the two will be after this step: fast boats would otherwise cut a step's travel
        // into each other before they are parted.
        const float dt = gameObject().runtime().fixedDeltaTime();
        Vec3 n;
        const float ahead = Overlap(*this, _rb->velocity() * dt, other, rb->velocity() * dt, n);
        if (ahead <= 0) continue;
        Vec3 now;
        const float depth = Overlap(*this, other, now);
        const float ia = 1.0f / std::max(_rb->mass(), 1e-3f), ib = 1.0f / std::max(rb->mass(), 1e-3f);
        // Their speed apart along n (negative: closing in), and the one they should leave with: a
        // little bounce, or at least enough to clear the overlap within a few steps.
        const float apart = Vec3::Dot(rb->velocity() - _rb->velocity(), n);
        const float wanted =
            std::max(apart < 0 ? -restitution * apart : 0.0f, std::min(depth * recovery, maxRecovery));
        if (apart >= wanted) continue;
        const float j = (wanted - apart) / (ia + ib); // an impulse, N·s, along n
        _rb->AddForce(n * (-j), ForceMode::Impulse);
        rb->AddForce(n * j, ForceMode::Impulse);
    }
}

} // namespace Skerrow
