/*
 * Simulates particles on the CPU and turns them into one mesh with four vertices per particle.
 * Update() runs Simulate(), which ages and moves the particles, drops the dead and adds new ones
 * through EmitOne(), as Emit() does on request. These changes set dirty_, and drawMesh() rebuilds
 * the mesh only then, so several steps between draws cost one rebuild. Positions are held in world
 * or local space according to main.simulationSpace, and EmitOne(), drawMatrix() and bounds() must
 * agree on that choice.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Runtime.h"

namespace Skerrow {

ParticleSystem::ParticleSystem() : sizeOverLifetime(Math::AnimationCurve::EaseInOut(0, 1, 1, 1)) {
    shadowCastingMode = ShadowCastingMode::Off;
    receiveShadows = false;
}

// Returns a value in [0, 1): the top 24 bits of the new word divided by 2^24, so the largest is
// 16777215 / 16777216. randomSeed is read only while seeded_ is false.
float ParticleSystem::Random01() {
    if (!seeded_) {
        // splitmix of the seed into the xorshift128 state (never all zero)
        uint64_t z = randomSeed + 0x9E3779B97F4A7C15ull;
        for (uint32_t& s : rng_) {
            z += 0x9E3779B97F4A7C15ull;
            uint64_t x = z;
            x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
            s = static_cast<uint32_t>(x ^ (x >> 31)) | 1u;
        }
        seeded_ = true;
    }
    uint32_t t = rng_[0] ^ (rng_[0] << 11);
    rng_[0] = rng_[1];
    rng_[1] = rng_[2];
    rng_[2] = rng_[3];
    rng_[3] = rng_[3] ^ (rng_[3] >> 19) ^ t ^ (t >> 8);
    return static_cast<float>(rng_[3] >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Awake() {
    if (main.playOnAwake) Play();
}

void ParticleSystem::Play() {
    if (!playing_) time_ = 0;
    playing_ = true;
    if (particles_.capacity() < static_cast<size_t>(std::max(0, main.maxParticles)))
        particles_.reserve(static_cast<size_t>(std::max(0, main.maxParticles)));
}

// Only emission ends; Simulate() keeps moving and ageing the live particles until they expire.
void ParticleSystem::Stop() {
    playing_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
    dirty_ = true;
}

void ParticleSystem::Emit(int n) {
    for (int i = 0; i < n && particleCount() < main.maxParticles; ++i)
        EmitOne();
    dirty_ = true;
}

void ParticleSystem::EmitOne() {
    Particle p;
    Vec3 pos{}, dir{0, 1, 0};
    switch (shape.shapeType) {
    case ParticleSystemShapeType::Point:
        break;
    case ParticleSystemShapeType::Sphere: {
        // Rejecting points of the cube that lie outside the ball leaves an even spread, and the
        // lower limit keeps Normalized() away from a near-zero vector.
        Vec3 d;
        do {
            d = Vec3(Random01() * 2 - 1, Random01() * 2 - 1, Random01() * 2 - 1);
        } while (d.SqrLength() > 1.0f || d.SqrLength() < 1e-6f);
        pos = d * shape.radius;
        dir = d.Normalized();
        break;
    }
    case ParticleSystemShapeType::Box:
        pos = Vec3((Random01() - 0.5f) * shape.scale.x, (Random01() - 0.5f) * shape.scale.y,
                   (Random01() - 0.5f) * shape.scale.z);
        dir = Vec3::Forward();
        break;
    case ParticleSystemShapeType::Cone: {
        // The square root spreads points evenly over the disc; without it half of them would fall
        // within half the radius, a quarter of the area. The same r scales the sideways direction,
        // so the rim leaves at the full angle and the centre straight along z.
        const float a = Random01() * 6.2831853f, r = std::sqrt(Random01());
        const float spread = std::tan(std::clamp(shape.angle, 0.0f, 89.0f) * 0.01745329f);
        pos = Vec3(std::cos(a) * r * shape.radius, std::sin(a) * r * shape.radius, 0);
        dir = Vec3(std::cos(a) * r * spread, std::sin(a) * r * spread, 1).Normalized();
        break;
    }
    case ParticleSystemShapeType::Mesh: {
        const Mesh* m = shape.mesh.get();
        // Returning here adds no particle, though the calling loop still counts the attempt.
        if (!m || m->vertexCount() == 0 || m->subMeshCount() == 0) return;
        const auto& v = m->vertices();
        const auto& t = m->GetIndices(0);
        if (t.size() < 3) {
            pos = v[static_cast<size_t>(std::min<float>(Random01() * static_cast<float>(v.size()),
                                                        static_cast<float>(v.size() - 1)))];
        } else {
            // A triangle, then a point on it; degenerate triangles give points on their edge.
            const size_t tris = t.size() / 3;
            // The cap keeps the index inside the list whatever float rounding does to the product.
            const size_t k = std::min(tris - 1, static_cast<size_t>(Random01() * static_cast<float>(tris)));
            float a = Random01(), b = Random01();
            // A pair beyond the diagonal is folded back into the triangle: (0.8, 0.6) becomes
            // (0.2, 0.4), which keeps the spread even.
            if (a + b > 1) a = 1 - a, b = 1 - b;
            const Vec3 p0 = v[t[k * 3]], p1 = v[t[k * 3 + 1]], p2 = v[t[k * 3 + 2]];
            pos = p0 + (p1 - p0) * a + (p2 - p0) * b;
        }
        dir = shape.meshDirection;
        break;
    }
    }
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        const Transform& tr = transform();
        pos = tr.TransformPoint(pos);
        dir = tr.TransformDirection(dir);
    }
    p.position = pos;
    p.velocity = dir * main.startSpeed;
    p.rotation = main.startRotation;
    p.startSize = main.startSize * (1.0f - main.startSizeRandomness * Random01());
    p.startColor = main.startColor;
    p.lifetime = std::max(1e-3f, main.startLifetime);
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    // Age and move, removing the dead in place (order kept).
    const Vec3 gravity(0, -9.81f * main.gravityModifier * dt, 0);
    // Drag is linear per step and clamped: drag 2 at dt 0.1 keeps 0.8 of the velocity, and a step
    // of 0.5 or longer stops the particle instead of reversing it.
    const float keep = std::max(0.0f, 1.0f - main.drag * dt);
    size_t w = 0;
    for (size_t r = 0; r < particles_.size(); ++r) {
        Particle p = particles_[r];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = (p.velocity + gravity) * keep;
        p.position += p.velocity * dt;
        particles_[w++] = p;
    }
    particles_.resize(w);
    if (playing_ && emission.enabled) {
        time_ += dt;
        if (!main.looping && time_ > main.duration) {
            playing_ = false;
        } else {
            // The fraction carries over: 10 per second at dt 0.25 gives 2.5, emits 2 and keeps
            // 0.5, so the next such step emits 3. Particles refused by the limit are dropped, not
            // owed.
            emitDebt_ += emission.rateOverTime * dt;
            const int n = static_cast<int>(emitDebt_);
            emitDebt_ -= static_cast<float>(n);
            for (int i = 0; i < n && particleCount() < main.maxParticles; ++i)
                EmitOne();
        }
    }
    dirty_ = true;
}

void ParticleSystem::Update() {
    Simulate(gameObject().runtime().deltaTime());
}

// World-space particles already carry the transform from EmitOne(); applying it again here would
// move them twice.
Mat4 ParticleSystem::drawMatrix() const {
    return main.simulationSpace == ParticleSystemSimulationSpace::World ? Mat4::Identity()
                                                                        : transform().localToWorldMatrix();
}

Bounds ParticleSystem::bounds() const {
    if (particles_.empty()) return Bounds(transform().position(), {});
    Vec3 lo = particles_[0].position, hi = lo;
    float size = 0;
    for (const Particle& p : particles_) {
        lo = Vec3::Min(lo, p.position);
        hi = Vec3::Max(hi, p.position);
        size = std::max(size, p.startSize);
    }
    Bounds b = Bounds::FromMinMax(lo - Vec3(size, size, size), hi + Vec3(size, size, size));
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local) {
        const Mat4 m = transform().localToWorldMatrix();
        Bounds world(m.MultiplyPoint3x4(b.center), {});
        const Vec3 e = b.extents;
        for (int i = 0; i < 8; ++i)
            world.Encapsulate(m.MultiplyPoint3x4(
                b.center + Vec3((i & 1) ? e.x : -e.x, (i & 2) ? e.y : -e.y, (i & 4) ? e.z : -e.z)));
        return world;
    }
    return b;
}

const Mesh* ParticleSystem::drawMesh() const {
    if (particles_.empty()) return nullptr;
    if (dirty_) Rebuild();
    return mesh_.get();
}

void ParticleSystem::Rebuild() const {
    dirty_ = false;
    if (!mesh_) mesh_ = std::make_shared<Mesh>("Particles");
    const size_t n = particles_.size();
    // Reserving for maxParticles up front means the arrays need not grow while the count varies
    // below that limit.
    const size_t cap = std::max(n, static_cast<size_t>(std::max(0, main.maxParticles)));
    if (pos_.capacity() < cap * 4) {
        pos_.reserve(cap * 4), uv_.reserve(cap * 4), uv2_.reserve(cap * 4), col_.reserve(cap * 4);
        idx_.reserve(cap * 6);
    }
    pos_.resize(n * 4), uv_.resize(n * 4), uv2_.resize(n * 4), col_.resize(n * 4), idx_.resize(n * 6);
    static constexpr Vec2 kCorners[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    float size = 0;
    for (size_t i = 0; i < n; ++i) {
        const Particle& p = particles_[i];
        const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float s = p.startSize * std::max(0.0f, sizeOverLifetime.Evaluate(life));
        const ColorRGBA g = colorOverLifetime.Evaluate(life);
        const ColorRGBA c{p.startColor.r * g.r, p.startColor.g * g.g, p.startColor.b * g.b,
                          p.startColor.a * g.a};
        size = std::max(size, s);
        // All four vertices sit at the particle's centre. The corner signs go in uv, and size and
        // rotation in uv2, so the quad has no area until a shader expands it.
        for (size_t k = 0; k < 4; ++k) {
            pos_[i * 4 + k] = p.position;
            uv_[i * 4 + k] = kCorners[k];
            uv2_[i * 4 + k] = {s, p.rotation};
            col_[i * 4 + k] = c;
        }
        const auto v = static_cast<uint32_t>(i * 4);
        uint32_t* t = &idx_[i * 6];
        // The two triangles share the edge from v + 1 to v + 2; for particle 1 the indices are 4,
        // 6, 5 and 5, 6, 7.
        t[0] = v, t[1] = v + 2, t[2] = v + 1, t[3] = v + 1, t[4] = v + 2, t[5] = v + 3;
    }
    // Reading the first particle needs a list that is not empty, which drawMesh() checks before
    // calling.
    Vec3 lo = particles_[0].position, hi = lo;
    for (const Particle& p : particles_)
        lo = Vec3::Min(lo, p.position), hi = Vec3::Max(hi, p.position);
    // The box is padded by the largest size after the curve, because the positions hold only
    // centres.
    mesh_->SetDynamicTriangles(pos_, {}, {}, uv_, uv2_, col_, idx_,
                               Bounds::FromMinMax(lo - Vec3(size, size, size), hi + Vec3(size, size, size)));
}

} // namespace Skerrow
