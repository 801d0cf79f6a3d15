#pragma once
// Scenery that follows the sea through the shared wave sampler: a line of buoys that bob and tilt
// with the waves (and feed a particle emitter with a mesh strung between them), windsurfers that
// rise and sink smoothly with the water, and a foam emitter kept at water level under a boat and
// turned with it.
//
// The samplers' results are one frame late, as for everything that floats. A key the sampler has
// no room for leaves the heights at their last values (zero at first), with one warning.
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/jobs/NativeArray.h"
#include "platform/math/Math.h"

namespace Skerrow {
class Mesh;
class ParticleSystem;
} // namespace Skerrow

/// Buoys: every child of the object but the last. Each is sampled at its start position.
class BuoyManager : public Skerrow::Component {
public:
    Skerrow::ParticleSystem* ps = nullptr;
    std::shared_ptr<Skerrow::Mesh> _mesh;
    std::vector<Skerrow::Vec3> _vertices;
    std::vector<Skerrow::Transform*> _buoys;
    Skerrow::Jobs::NativeArray<Skerrow::Vec3> _samplePoints;
    std::vector<Skerrow::Vec3> _heights, _normals;
    int _guid = 0;

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    std::vector<uint32_t> triangles_;
    bool warned_ = false;
};

namespace Skerrow {

class WindsurferManager : public Component {
public:
    std::vector<Transform*> surfers;
    Jobs::NativeArray<Vec3> _points;
    std::vector<Vec3> _heights, _normals, _smoothPositions;
    int _guid = 0;

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    bool warned_ = false;
};

class BoatFoamGenerator : public Component {
public:
    Transform* boatTransform = nullptr;
    ParticleSystem* ps = nullptr;
    float waterLevel = 0;
    Vec3 _offset;

    /// The emitter's start rotation for a boat heading along `forward`: the unsigned angle
    /// between its level heading and world +z, in radians.
    static float StartRotationFor(const Vec3& forward);

protected:
    void Start() override;
    void Update() override;
};

} // namespace Skerrow
