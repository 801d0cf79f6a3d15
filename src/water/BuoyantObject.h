#pragma once
// BuoyantObject: makes its object float on the Gerstner sea.
//
// The colliders are cut into voxels (cubes of voxelResolution metres) and the wave sampler
// reports the surface over each voxel. The physical kinds push the rigid body up at every
// submerged voxel in each physics step, damp it against the local velocity and raise its drag
// with the submerged share; NonPhysical just sets the object on the surface each frame.
//
// Configure it before it is enabled (add it to an inactive object, or pass the kind to
// AddComponent): the set-up runs when it is enabled. The voxel kinds need their colliders in
// place by then (a missing collider gets a 1 m box and an error line) and the physical kinds a
// Rigidbody (one is added, with an error line, when missing). The voxel grid is taken with the
// object's scale at one.
#include <cstdint>
#include <vector>

#include "platform/core/Object.h"
#include "platform/jobs/NativeArray.h"
#include "platform/math/Bounds.h"
#include "platform/math/Math.h"

namespace Skerrow {
class Collider;
class Rigidbody;
} // namespace Skerrow

namespace WaterSystem {

enum class BuoyancyType : int32_t {
    NonPhysical = 0,      // one point at the centre of mass; the object is placed on the surface
    NonPhysicalVoxel = 1, // voxels sampled each frame; nothing moved or pushed
    Physical = 2,         // one point at the centre of mass; one force per physics step
    PhysicalVoxel = 3,    // one force per submerged voxel per physics step, plus drag
};

/// What one voxel did last (read by overlays and tests).
struct DebugDrawing {
    Skerrow::Vec3 Force;    // newtons, zero when none
    Skerrow::Vec3 Position; // world point as evaluated
    float WaterHeight = 0;  // metres, the height it was compared with
};

class BuoyantObject : public Skerrow::Component {
public:
    static constexpr float Dampner = 0.005f;    // velocity damping per kilogram
    static constexpr float WaterDensity = 1000; // kg/m^3

    BuoyantObject() = default;
    explicit BuoyantObject(BuoyancyType type) : _buoyancyType(type) {}
    ~BuoyantObject() override;

    BuoyancyType _buoyancyType = BuoyancyType::NonPhysical;
    float density = 0;             // kg/m^3; the voxel kinds set it to mass / volume
    float volume = 0;              // m^3; the voxel kinds set it while slicing
    float voxelResolution = 0.51f; // voxel edge, metres
    Skerrow::Vec3 centerOfMass;    // local offset, metres
    float waterLevelOffset = 0;    // metres added to every sampled water height
    float PercentSubmerged = 0;    // smoothed submerged share, 0..1

    // ---- set-up steps (Init runs them for the configured kind) ----
    /// Builds voxels and buffers for the kind. Throws std::out_of_range for a kind outside the four.
    void Init();
    void SetupColliders();
    void SetupVoxels();
    void SetupData();
    void SetupPhysical();
    /// Fills the voxels, their bounds, volume and density from the colliders.
    void SliceIntoVoxels();
    /// The box holding every collider and the local origin (with the object at the origin).
    Skerrow::Bounds VoxelBounds() const;
    /// Every component raised to the next whole multiple of `rounding`.
    static Skerrow::Vec3 RoundVector(const Skerrow::Vec3& vec, float rounding);
    /// Whether p (in the object's space) lies in the collider: within 1 cm of its closest point.
    static bool PointIsInsideCollider(const Skerrow::Collider& c, const Skerrow::Vec3& p);

    // ---- per-step operations ----
    /// Starts converting the voxel centres to world points (physical kinds).
    void LocalToWorldConversion();
    /// The body's velocity at every sample point.
    void GetVelocityPoints();
    /// Evaluates and applies one voxel's force. `submergedAmount` gathers k / N.
    void BuoyancyForce(const Skerrow::Vec3& position, const Skerrow::Vec3& velocity, float waterHeight,
                       float& submergedAmount, DebugDrawing& debug);
    /// Smooths the submerged share and sets the body's drags from it.
    void UpdateDrag(float submergedAmount);
    /// Releases the buffers and the registrations.
    void CleanUp();

    // ---- read-only views ----
    const std::vector<Skerrow::Vec3>& voxels() const { return _voxels; }
    const Skerrow::Bounds& voxelBounds() const { return _voxelBounds; }
    const std::vector<Skerrow::Vec3>& Heights() const { return _heights; }
    const std::vector<Skerrow::Vec3>& normals() const { return _normals; }
    const std::vector<DebugDrawing>& debugInfo() const { return _debugInfo; }
    const std::vector<Skerrow::Collider*>& colliders() const { return _colliders; }
    const Skerrow::Jobs::NativeArray<Skerrow::Vec3>& samplePoints() const { return _samplePoints; }
    Skerrow::Vec3 localArchimedesForce() const { return _localArchimedesForce; }
    Skerrow::Rigidbody* rigidbody() const { return _rb; }

protected:
    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    bool IsPhysical() const {
        return _buoyancyType == BuoyancyType::Physical || _buoyancyType == BuoyancyType::PhysicalVoxel;
    }
    void FailOnKind(const char* where);
    /// One voxel's force with `damping` = mass x Dampner, and its submerged share k; false (and
    /// nothing set) when it is out of the water.
    bool VoxelForce(const Skerrow::Vec3& position, const Skerrow::Vec3& velocity, float waterHeight,
                    float damping, float& k, Skerrow::Vec3& force) const;

    Skerrow::Bounds _voxelBounds;
    float _baseDrag = 0;
    float _baseAngularDrag = 0;
    int _guid = 0;
    Skerrow::Vec3 _localArchimedesForce;
    std::vector<Skerrow::Vec3> _voxels;
    Skerrow::Jobs::NativeArray<Skerrow::Vec3> _samplePoints;
    std::vector<Skerrow::Vec3> _heights;
    std::vector<Skerrow::Vec3> _normals;
    std::vector<Skerrow::Vec3> _velocity;
    std::vector<Skerrow::Vec3> _forces, _forcePoints; // a physics step's voxel forces, for one call
    std::vector<Skerrow::Collider*> _colliders;
    Skerrow::Rigidbody* _rb = nullptr;
    std::vector<DebugDrawing> _debugInfo;
    bool _ready = false;         // Init succeeded
    bool _jobRegistered = false; // _samplePoints is handed to LocalToWorldJob under _guid
};

} // namespace WaterSystem
