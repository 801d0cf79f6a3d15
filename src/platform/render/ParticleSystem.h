#pragma once
// platform/render/ParticleSystem: particles simulated on the CPU and drawn in one batched draw
// per system, as camera-facing quads.
//
// Offers: the main settings (lifetime, speed, size, start rotation, start colour, gravity,
// simulation space, a cap on live particles), emission by rate over time, emitter shapes (point,
// sphere, box, cone, or a mesh: points on its triangles), size and colour (alpha included) over
// each particle's life, and Play / Stop / Clear / Emit / Simulate. A system with the same seed and
// the same calls gives the same particles: its random numbers are its own, never the game's.
// Hides: the quad mesh, rebuilt on first draw after a simulation step (never in headless runs),
// into storage sized once by the cap. Quad vertex streams, read by particle shaders:
//   position  the particle's centre      uv   the corner (-1 or 1, -1 or 1)
//   uv2       (size, rotation radians)   colour
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/render/MeshRenderer.h"

namespace Skerrow {

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemShapeType { Point, Sphere, Box, Cone, Mesh };

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float rotation = 0; // radians
    float startSize = 1;
    ColorRGBA startColor;
    float age = 0, lifetime = 1;
};

class ParticleSystem : public Renderer {
public:
    struct MainModule {
        float startLifetime = 5;
        float startSpeed = 5;
        float startSize = 1;
        float startSizeRandomness = 0; // share of the start size drawn at random, 0..1
        float startRotation = 0;       // radians, a constant
        ColorRGBA startColor{1, 1, 1, 1};
        float gravityModifier = 0; // times 9.81 m/s^2 downwards
        float drag = 0;            // share of the velocity lost per second
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
        int maxParticles = 1000;
        bool playOnAwake = true;
        bool looping = true;
        float duration = 5; // seconds of emission when not looping
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10; // particles per second
    };
    struct ShapeModule {
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Sphere;
        float radius = 1;
        Vec3 scale{1, 1, 1}; // box size
        float angle = 25;    // cone half-angle, degrees
        /// Emission mesh (shape Mesh): points on its triangles, chosen uniformly by triangle.
        std::shared_ptr<Mesh> mesh;
        /// Mesh points move off at startSpeed along this direction (the object's space); the
        /// other shapes throw particles outwards.
        Vec3 meshDirection{0, 1, 0};
    };

    ParticleSystem();

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    /// Size factor over a particle's life (0..1 of its lifetime).
    Math::AnimationCurve sizeOverLifetime;
    /// Colour and alpha over a particle's life, times the start colour.
    Math::Gradient colorOverLifetime;
    /// Seeds the system's own random numbers; set before Play to repeat a run.
    uint32_t randomSeed = 1;

    void Play();
    void Stop(); // no new particles; the live ones finish their lives
    void Clear();
    bool isPlaying() const { return playing_; }
    /// Emits n particles now (fewer when the cap is reached).
    void Emit(int n);
    /// Advances the simulation by dt seconds (emission included when playing).
    void Simulate(float dt);
    int particleCount() const { return static_cast<int>(particles_.size()); }
    std::span<const Particle> particles() const { return particles_; }

    void Awake() override;
    void Update() override;

    Bounds bounds() const override;
    const Mesh* drawMesh() const override;
    Mat4 drawMatrix() const override;

private:
    float Random01();
    void EmitOne();
    void Rebuild() const;
    std::vector<Particle> particles_;
    uint32_t rng_[4] = {0, 0, 0, 0};
    bool seeded_ = false, playing_ = false;
    float emitDebt_ = 0, time_ = 0;
    mutable std::shared_ptr<Mesh> mesh_;
    mutable bool dirty_ = true;
    mutable std::vector<Vec3> pos_;
    mutable std::vector<Vec2> uv_, uv2_;
    mutable std::vector<ColorRGBA> col_;
    mutable std::vector<uint32_t> idx_;
};

} // namespace Skerrow
