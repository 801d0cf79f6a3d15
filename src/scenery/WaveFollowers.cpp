/*
 * Moves floating scenery to the heights that the shared wave sampler reports. The two managers
 * work alike: Start sizes the arrays and takes the instance id as sampler key, Update passes
 * points and key to Sample and applies the heights it reads back, and OnDisable releases the point
 * array. Buoys take the height directly and also rebuild the mesh their emitter uses, while
 * windsurfers approach it at a limited speed. The foam emitter does not sample at all; it follows
 * its boat at a fixed water level.
 */
#include "scenery/WaveFollowers.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "water/GerstnerWavesJobs.h"

using namespace Skerrow;
using WaterSystem::GerstnerWavesJobs;

namespace {

// Samples the key's points; warns once when the sampler never took the key.
void Sample(std::span<const Vec3> points, int key, std::span<Vec3> heights, std::span<Vec3> normals,
            bool& warned, const char* who, const GameObject& go) {
    GerstnerWavesJobs::UpdateSamplePoints(points, key);
    GerstnerWavesJobs::GetData(key, heights, normals);
    // Empty point lists and a sampler that is not initialised yet are no reason to warn. The flag
    // belongs to the calling component, so each one warns at most once.
    if (!warned && !points.empty() && !GerstnerWavesJobs::Find(key) && GerstnerWavesJobs::Initialized()) {
        Log::Warning(std::string(who) + " '" + go.name() + "': the wave sampler has no room for " +
                     std::to_string(points.size()) + " more points; heights stay at their last values");
        warned = true;
    }
}

} // namespace

// ---- BuoyManager ----------------------------------------------------------------------------------

void BuoyManager::Start() {
    _guid = gameObject().GetInstanceID();
    // With one child or none this is 0, the loops below do not run, and the remainder by n is
    // never taken.
    const int n = std::max(0, transform().childCount() - 1);
    _buoys.clear();
    for (int i = 0; i < n; ++i)
        _buoys.push_back(transform().GetChild(i));
    _samplePoints = Jobs::NativeArray<Vec3>(n);
    _heights.assign(static_cast<size_t>(n), Vec3{});
    _normals.assign(static_cast<size_t>(n), Vec3::Up());
    _vertices.assign(static_cast<size_t>(n), Vec3{});
    auto& triangles = triangles_;
    triangles.clear();
    triangles.reserve(static_cast<size_t>(n) * 3);
    // Each buoy starts a triangle with the next two, wrapping at the end: four buoys give (0,1,2),
    // (1,2,3), (2,3,0) and (3,0,1).
    for (int i = 0; i < n; ++i) {
        const Vec3 p = _buoys[static_cast<size_t>(i)]->position();
        _samplePoints[i] = p;
        _vertices[static_cast<size_t>(i)] = p;
        // With fewer than three buoys these repeat a vertex: degenerate, and harmless.
        triangles.push_back(static_cast<uint32_t>(i));
        triangles.push_back(static_cast<uint32_t>((i + 1) % n));
        triangles.push_back(static_cast<uint32_t>((i + 2) % n));
    }
    _mesh = std::make_shared<Mesh>("BuoyLine");
    _mesh->SetVertices(_vertices);
    _mesh->SetTriangles(triangles);
    _mesh->RecalculateBounds();
    // The emitter gets the same mesh object that Update rewrites, so it needs no new assignment
    // later.
    if (ps) ps->shape.mesh = _mesh;
}

void BuoyManager::Update() {
    Sample(_samplePoints.AsSpan(), _guid, _heights, _normals, warned_, "BuoyManager", gameObject());
    const float dt = gameObject().runtime().deltaTime();
    for (size_t i = 0; i < _buoys.size(); ++i) {
        Transform& b = *_buoys[i];
        Vec3 p = b.position();
        // Only the height comes from the sampler; x and z stay as they are.
        p.y = _heights[i].y;
        b.SetPosition(p);
        _vertices[i] = p;
        // A normal shorter than about 0.001 gives no usable direction, so the buoy heads for
        // upright instead.
        const Vec3 n = _normals[i].SqrLength() > 1e-6f ? _normals[i] : Vec3::Up();
        // Using dt as the blend factor closes about 1/60 of the remaining tilt per frame at 60
        // frames a second, so the buoy lags the waves by roughly a second.
        b.SetUp(Vec3::Slerp(b.up(), n, dt));
    }
    if (_mesh && !_vertices.empty()) {
        // Bounds are worked out from the moved vertices each frame, starting at the first one,
        // hence the check for an empty list.
        Vec3 lo = _vertices[0], hi = lo;
        for (const Vec3& v : _vertices)
            lo = Vec3::Min(lo, v), hi = Vec3::Max(hi, v);
        _mesh->SetDynamicTriangles(_vertices, {}, {}, {}, {}, {}, triangles_, Bounds::FromMinMax(lo, hi));
    }
}

void BuoyManager::OnDisable() {
    _samplePoints.Dispose();
}

namespace Skerrow {

// ---- WindsurferManager ----------------------------------------------------------------------------

void WindsurferManager::Start() {
    _guid = gameObject().GetInstanceID();
    // The arrays get their length here and Update indexes them by surfer, so the list must not
    // grow afterwards. Empty entries keep their slot.
    const size_t n = surfers.size();
    _heights.assign(n, Vec3{});
    _normals.assign(n, Vec3::Up());
    _smoothPositions.resize(n);
    for (size_t i = 0; i < n; ++i)
        _smoothPositions[i] = surfers[i] ? surfers[i]->position() : Vec3{};
    _points = Jobs::NativeArray<Vec3>(static_cast<int>(n));
}

void WindsurferManager::Update() {
    Sample(_points.AsSpan(), _guid, _heights, _normals, warned_, "WindsurferManager", gameObject());
    const float dt = gameObject().runtime().deltaTime();
    for (size_t i = 0; i < surfers.size(); ++i) {
        if (!surfers[i]) continue;
        Vec3& s = _smoothPositions[i];
        s = surfers[i]->position();
        // Stored after this frame's sampling, so it is the point sampled in the next Update.
        _points[static_cast<int>(i)] = s;
        // Up towards the water at 1 m/s, down at a quarter of that: hovering about the surface.
        if (_heights[i].y > s.y)
            s.y += dt;
        else
            s.y -= 0.25f * dt;
        // A 0.02 s frame moves a surfer 0.02 m up or 0.005 m down. Nothing clamps the step to the
        // water height, so it may pass the surface slightly and come back.
        surfers[i]->SetPosition(s);
    }
}

void WindsurferManager::OnDisable() {
    _points.Dispose();
}

// ---- BoatFoamGenerator ----------------------------------------------------------------------------

float BoatFoamGenerator::StartRotationFor(const Vec3& forward) {
    Vec3 f(forward.x, 0, forward.z);
    // A boat pointing straight up or down has no level heading to normalise.
    if (f.SqrLength() < 1e-10f) return 0;
    return Vec3::Angle(f.Normalized(), Vec3::Forward()) * (3.14159265f / 180.0f);
}

void BoatFoamGenerator::Start() {
    // Must be read before the first Update overwrites the position; from then on it serves as a
    // point in the boat's own space.
    _offset = transform().localPosition();
}

void BoatFoamGenerator::Update() {
    if (!boatTransform) return;
    const Vec3 p = boatTransform->TransformPoint(_offset);
    // The boat's heave and pitch do not lift the foam, since the height of the transformed point
    // is dropped.
    transform().SetPosition({p.x, waterLevel, p.z});
    if (ps) ps->main.startRotation = StartRotationFor(boatTransform->forward());
}

} // namespace Skerrow
