/*
 * Floats an object on the sampled sea by placing it on the surface or pushing its rigid body; one
 * kind is only sampled. OnEnable runs Init, which builds local points, buffers and, for the
 * physical kinds, a worker job that turns the points into world space. LateUpdate starts that job;
 * Update completes it, reads the body's velocities, hands the points to the wave sampler and
 * copies back heights and normals; FixedUpdate turns these into forces. The job writes the sample
 * buffer, so it is completed before that buffer is read.
 */
#include "water/BuoyantObject.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"
#include "water/GerstnerWavesJobs.h"
#include "water/LocalToWorldJob.h"

namespace WaterSystem {

using Skerrow::Bounds;
using Skerrow::Collider;
using Skerrow::Quat;
using Skerrow::Rigidbody;
using Skerrow::Vec3;

BuoyantObject::~BuoyantObject() {
    CleanUp();
}

void BuoyantObject::OnEnable() {
    _guid = gameObject().GetInstanceID();
    try {
        Init();
    } catch (const std::out_of_range& e) {
        _ready = false;
        Skerrow::Log::Error(e.what());
        return;
    }
    LocalToWorldConversion();
}

void BuoyantObject::OnDestroy() {
    CleanUp();
    // CleanUp leaves the wave slots alone, so enabling again keeps them; they are given back here.
    GerstnerWavesJobs::Unregister(_guid);
}

void BuoyantObject::FailOnKind(const char* where) {
    // A kind changed to a value outside the four after set-up: stop rather than guess.
    Skerrow::Log::Error("Buoyancy:Object \"" + gameObject().name() + "\": kind " +
                        std::to_string(static_cast<int>(_buoyancyType)) + " is not a BuoyancyType (" + where +
                        ")");
    _ready = false;
}

void BuoyantObject::Init() {
    _ready = false;
    // A second enabling sets everything up again; the first set-up's registration goes first.
    CleanUp();
    _voxels.clear();
    // The order of the steps matters: slicing tests the colliders, SetupData sizes its buffers by
    // the voxel count, and SetupPhysical hands the finished voxels and sample buffer to the job.
    switch (_buoyancyType) {
    case BuoyancyType::NonPhysical:
        SetupVoxels();
        SetupData();
        break;
    case BuoyancyType::NonPhysicalVoxel:
        SetupColliders();
        SetupVoxels();
        SetupData();
        break;
    case BuoyancyType::Physical:
        SetupVoxels();
        SetupData();
        SetupPhysical();
        break;
    case BuoyancyType::PhysicalVoxel:
        SetupColliders();
        SetupVoxels();
        SetupData();
        SetupPhysical();
        break;
    default:
        throw std::out_of_range("Buoyancy:Object \"" + gameObject().name() + "\": kind " +
                                std::to_string(static_cast<int>(_buoyancyType)) + " is not a BuoyancyType");
    }
    _ready = true;
}

void BuoyantObject::SetupColliders() {
    _colliders = gameObject().GetComponentsInChildren<Collider>();
    if (_colliders.empty()) {
        _colliders.push_back(&gameObject().AddComponent<Skerrow::BoxCollider>());
        Skerrow::Log::Error("Buoyancy:Object \"" + gameObject().name() +
                            "\" had no coll. BoxCollider has been added.");
    }
}

// The point kinds get exactly one voxel, which is why Update and FixedUpdate can read index 0 for
// them.
void BuoyantObject::SetupVoxels() {
    if (_buoyancyType == BuoyancyType::NonPhysicalVoxel || _buoyancyType == BuoyancyType::PhysicalVoxel)
        SliceIntoVoxels();
    else
        _voxels.assign(1, centerOfMass);
}

void BuoyantObject::SliceIntoVoxels() {
    Skerrow::Transform& t = transform();
    const Vec3 position = t.position();
    const Quat rotation = t.rotation();
    const Vec3 scale = t.localScale();
    // At the origin, unrotated and at scale one, the colliders' world coordinates can be used as
    // the object's local ones. The pose is put back near the end, so an early return in between
    // would leave the object at the origin.
    t.SetPositionAndRotation(Vec3::Zero(), Quat::Identity());
    t.SetLocalScale(Vec3::One());

    _voxels.clear();
    std::vector<Vec3> points;
    const Bounds raw = VoxelBounds();
    float r = voxelResolution;
    _voxelBounds = raw;
    // A grid of more than about a million cells (a huge object or a tiny resolution) would stall
    // the game for seconds at every enabling; such an object gets coarser voxels instead.
    constexpr double kMaxCells = 1 << 20;
    if (r > 0 && std::isfinite(r)) {
        const Vec3 s = RoundVector(raw.size(), r);
        const double cells = std::ceil(s.x / r) * std::ceil(s.y / r) * std::ceil(s.z / r);
        if (cells > kMaxCells) {
            // The cell count falls with the cube of the edge, so the edge grows by the cube root
            // of the excess: eight times too many cells give 2 x 1.01, an edge 2.02 times as long.
            const float coarser = r * static_cast<float>(std::cbrt(cells / kMaxCells)) * 1.01f;
            Skerrow::Log::Warning("Buoyancy:Object \"" + gameObject().name() + "\": voxel resolution " +
                                  std::to_string(r) + " gives too many voxels; using " +
                                  std::to_string(coarser));
            // The field is changed along with r, because VoxelForce reads it as the voxel edge.
            voxelResolution = r = coarser;
        }
    }
    if (r > 0 && std::isfinite(r)) {
        // Rounding up lets whole cells cover the box. A 1 m box at 0.51 becomes 1.02 m per side,
        // so each axis gets two cells, with centres 0.255 m either side of the middle.
        _voxelBounds.SetSize(RoundVector(raw.size(), r));
        const Vec3 e = _voxelBounds.extents, m = _voxelBounds.center;
        for (float i = -e.x; i < e.x; i += r)
            for (float j = -e.y; j < e.y; j += r)
                for (float k = -e.z; k < e.z; k += r) {
                    const Vec3 p(i + r / 2 + m.x, j + r / 2 + m.y, k + r / 2 + m.z);
                    bool inside = false;
                    for (const Collider* c : _colliders)
                        inside |= PointIsInsideCollider(*c, p);
                    if (inside) points.push_back(p);
                }
    } else {
        Skerrow::Log::Error("Buoyancy:Object \"" + gameObject().name() + "\": voxel resolution " +
                            std::to_string(r) + " must be a positive number; no voxels");
    }
    _voxels = std::move(points);

    t.SetPositionAndRotation(position, rotation);
    t.SetLocalScale(scale);

    const Vec3 s = raw.size();
    // Cubes at the border can stick out of the shape, so the raw box caps the volume: eight voxels
    // of 0.51 m make 1.06 m^3, but a 1 m box keeps it at 1.
    volume = std::min(s.x * s.y * s.z, r * r * r * static_cast<float>(_voxels.size()));
    const Rigidbody* rb = gameObject().GetComponent<Rigidbody>();
    density = rb && volume > 0 ? rb->mass() / volume : 0.0f;
}

Bounds BuoyantObject::VoxelBounds() const {
    Bounds b(Vec3::Zero(), Vec3::Zero());
    for (const Collider* c : _colliders)
        b.Encapsulate(c->bounds());
    return b;
}

Vec3 BuoyantObject::RoundVector(const Vec3& vec, float rounding) {
    return {std::ceil(vec.x / rounding) * rounding, std::ceil(vec.y / rounding) * rounding,
            std::ceil(vec.z / rounding) * rounding};
}

bool BuoyantObject::PointIsInsideCollider(const Collider& c, const Vec3& p) {
    // The collider where it is: while slicing the object sits at the origin, so for a collider on
    // the object itself this is the collider at position zero and no rotation, and a collider on a
    // child keeps its offset from the object.
    return Vec3::Distance(c.ClosestPoint(p), p) < 0.01f;
}

void BuoyantObject::SetupData() {
    const size_t n = _voxels.size();
    _debugInfo.assign(n, DebugDrawing{});
    _heights.assign(n, Vec3::Zero());
    _normals.assign(n, Vec3::Zero());
    _samplePoints = Skerrow::Jobs::NativeArray<Vec3>(static_cast<int>(n));
}

void BuoyantObject::SetupPhysical() {
    _rb = gameObject().GetComponent<Rigidbody>();
    if (!_rb) {
        _rb = &gameObject().AddComponent<Rigidbody>();
        Skerrow::Log::Error("Buoyancy:Object \"" + gameObject().name() +
                            "\" had no Rigidbody. Rigidbody has been added.");
    }
    _rb->SetCenterOfMass(centerOfMass + _voxelBounds.center);
    // UpdateDrag works from these starting values and not from the current drag, so its increases
    // do not pile up from step to step.
    _baseDrag = _rb->drag();
    _baseAngularDrag = _rb->angularDrag();
    _velocity.assign(_voxels.size(), Vec3::Zero());
    const float g = std::fabs(Skerrow::Physics::gravity().y);
    // The weight of the displaced water, shared equally by the voxels: 1 m^3 at g = 9.81 over
    // eight voxels gives 1226.25 N each. The Physical kind does no slicing, so it relies on the
    // volume configured beforehand.
    _localArchimedesForce = _voxels.empty()
                                ? Vec3::Zero()
                                : Vec3(0, WaterDensity * g * volume, 0) / static_cast<float>(_voxels.size());
    LocalToWorldJob::SetupJob(_guid, _voxels, _samplePoints);
    _jobRegistered = true;
}

void BuoyantObject::LocalToWorldConversion() {
    if (_ready && IsPhysical()) LocalToWorldJob::ScheduleJob(_guid, transform().localToWorldMatrix());
}

void BuoyantObject::GetVelocityPoints() {
    _rb->GetPointVelocities(
        std::span<const Vec3>(_samplePoints.data(), static_cast<size_t>(_samplePoints.Length())), _velocity);
}

void BuoyantObject::Update() {
    if (!_ready) return;
    switch (_buoyancyType) {
    case BuoyancyType::NonPhysical: {
        Skerrow::Transform& t = transform();
        Vec3 p = t.position();
        // Uses the height copied in an earlier Update, or 0 before the first. Only y follows the
        // water; the sideways wave displacement is ignored.
        p.y = _heights[0].y + waterLevelOffset;
        t.SetPosition(p);
        // Tilt towards the surface normal; turning the up vector keeps the object's heading.
        const Vec3 up = t.up();
        // The frame time serves as the fraction of the turn: a 0.02 s frame closes 2 percent of
        // the remaining tilt.
        const Vec3 target = Vec3::Slerp(up, _normals[0], Skerrow::Time::deltaTime());
        if (target.SqrLength() > 1e-12f) t.SetRotation(Quat::FromToRotation(up, target) * t.rotation());
        break;
    }
    case BuoyancyType::NonPhysicalVoxel:
        break;
    case BuoyancyType::Physical:
    case BuoyancyType::PhysicalVoxel:
        LocalToWorldJob::CompleteJob(_guid);
        GetVelocityPoints();
        break;
    default:
        FailOnKind("per-frame step");
        return;
    }
    // Nothing converts the non-physical kinds' points on a worker: they are few, done here.
    if (!IsPhysical()) {
        const Skerrow::Mat4 m = transform().localToWorldMatrix();
        for (size_t i = 0; i < _voxels.size(); ++i)
            _samplePoints.data()[i] = m.MultiplyPoint3x4(_voxels[i]);
    }
    // This call finishes any wave job in flight, so it must come before GetData. The heights read
    // next belong to points handed over earlier, because no job has seen the new ones yet.
    GerstnerWavesJobs::UpdateSamplePoints(_samplePoints, _guid);
    GerstnerWavesJobs::GetData(_guid, _heights, _normals);
}

void BuoyantObject::LateUpdate() {
    LocalToWorldConversion();
}

// Heights and velocities come from the last Update, so several physics steps within one frame
// reuse the same values.
void BuoyantObject::FixedUpdate() {
    if (!_ready) return;
    float submerged = 0;
    switch (_buoyancyType) {
    case BuoyancyType::NonPhysical:
    case BuoyancyType::NonPhysicalVoxel:
        break;
    case BuoyancyType::Physical:
        LocalToWorldJob::CompleteJob(_guid);
        // At the body's own sample point (its centre of mass), not the world origin.
        BuoyancyForce(_samplePoints.data()[0], _velocity[0], _heights[0].y + waterLevelOffset, submerged,
                      _debugInfo[0]);
        break;
    case BuoyancyType::PhysicalVoxel: {
        LocalToWorldJob::CompleteJob(_guid);
        Skerrow::PhysicsWorld& world = Skerrow::PhysicsWorld::Current();
        // The old setting is kept and put back, since it belongs to the whole physics world and
        // not to this object.
        const bool autoSync = world.autoSyncTransforms();
        world.SetAutoSyncTransforms(false);
        const Vec3* points = _samplePoints.data();
        // BuoyancyForce for every voxel, gathered and handed to the body in one call (the same
        // sums in the same order as a call each).
        const size_t n = _voxels.size();
        _forces.resize(n);
        _forcePoints.resize(n);
        size_t pushed = 0;
        const float damping = _rb->mass() * Dampner;
        for (size_t i = 0; i < n; ++i) {
            DebugDrawing& debug = _debugInfo[i];
            const float waterHeight = _heights[i].y + waterLevelOffset;
            debug.Position = points[i];
            debug.WaterHeight = waterHeight;
            debug.Force = Vec3::Zero();
            float k;
            Vec3 force;
            // A dry voxel adds no entry, so the first pushed entries are the wet ones and the
            // spans below cover only those.
            if (!VoxelForce(points[i], _velocity[i], waterHeight, damping, k, force)) continue;
            submerged += k / static_cast<float>(n);
            _forces[pushed] = force;
            _forcePoints[pushed] = points[i];
            ++pushed;
            debug.Force = force;
        }
        _rb->AddForcesAtPositions(std::span<const Vec3>(_forces.data(), pushed),
                                  std::span<const Vec3>(_forcePoints.data(), pushed));
        world.SyncTransforms();
        world.SetAutoSyncTransforms(autoSync);
        UpdateDrag(submerged);
        break;
    }
    default:
        FailOnKind("physics step");
        break;
    }
}

bool BuoyantObject::VoxelForce(const Vec3& position, const Vec3& velocity, float waterHeight, float damping,
                               float& k, Vec3& force) const {
    const float r = voxelResolution;
    if (!(position.y - r < waterHeight)) return false; // out of the water, or a comparison with NaN
    // k grows from 0 at one edge length above the water up to 1. With an edge of 0.51, a point 0.3
    // m above the surface has k = 0.21 and gets about 46 percent of the lift; from 0.49 m below,
    // it gets the full lift.
    k = std::max(std::min(waterHeight - position.y + r, 1.0f), 0.0f);
    force = _localArchimedesForce * std::sqrt(k) - velocity * damping;
    return true;
}

void BuoyantObject::BuoyancyForce(const Vec3& position, const Vec3& velocity, float waterHeight,
                                  float& submergedAmount, DebugDrawing& debug) {
    debug.Position = position;
    debug.WaterHeight = waterHeight;
    debug.Force = Vec3::Zero();
    float k;
    Vec3 force;
    if (!VoxelForce(position, velocity, waterHeight, _rb->mass() * Dampner, k, force)) return;
    submergedAmount += k / static_cast<float>(_voxels.size());
    if (_buoyancyType == BuoyancyType::PhysicalVoxel) {
        _forces.push_back(force);
        _forcePoints.push_back(position);
    } else {
        _rb->AddForceAtPosition(force, position, Skerrow::ForceMode::Force);
    }
    debug.Force = force;
}

void BuoyantObject::UpdateDrag(float submergedAmount) {
    // Moves a quarter of the way per call: from 0 towards 1 it gives 0.25, then 0.4375. This
    // softens the drag change as voxels enter and leave the water.
    PercentSubmerged += (submergedAmount - PercentSubmerged) * 0.25f;
    // Full submersion gives 11 times the base drag, and a base drag of 0 stays 0; the angular drag
    // gains up to 0.5 instead.
    _rb->SetDrag(_baseDrag + _baseDrag * (PercentSubmerged * 10));
    _rb->SetAngularDrag(_baseAngularDrag + PercentSubmerged * 0.5f);
}

void BuoyantObject::CleanUp() {
    if (_jobRegistered) LocalToWorldJob::Cleanup(_guid); // before the buffer its job writes goes
    _jobRegistered = false;
    _samplePoints.Dispose();
    _ready = false;
}

} // namespace WaterSystem
