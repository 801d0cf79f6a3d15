/*
 * Renders the scene through a mirror camera before a camera draws and gives the result to the sea
 * shader as a global texture. OnEnable hooks ExecutePlanarReflections into the begin-camera event;
 * each run places the mirror, gives it a target, changes the global render switches, renders and
 * puts the switches back. If the context has a sink, the run also leaves its component in
 * _pendingCopy, and a later PublishCopy records the copy and points the global at it. The mirror
 * camera and the pending slot are static and shared by the instances, while the textures belong to
 * each instance.
 */
#include "water/PlanarReflections.h"

#include <algorithm>
#include <utility>

#include "platform/core/Runtime.h"
#include "platform/render/LODGroup.h"
#include "platform/render/RenderPass.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/ShaderGlobals.h"

namespace WaterSystem {

using namespace Skerrow;

Camera* PlanarReflections::_reflectionCamera = nullptr;
InstanceId PlanarReflections::_reflectionCameraId = 0;
PlanarReflections* PlanarReflections::_pendingCopy = nullptr;
Event<RenderContext&, Camera&> PlanarReflections::BeginPlanarReflections;
Event<RenderContext&, Camera&> PlanarReflections::EndPlanarReflections;

PlanarReflections::PlanarReflectionSettingData::PlanarReflectionSettingData()
    : _fog(RenderSettings::fog), _maxLod(QualitySettings::maximumLODLevel),
      _lodBias(QualitySettings::lodBias), _minPixels(RenderPipeline::settings().minObjectPixels[1]) {}

void PlanarReflections::PlanarReflectionSettingData::Set() const {
    Graphics::invertCulling = true;
    RenderSettings::fog = false;
    QualitySettings::maximumLODLevel = 1;
    // Starts from the captured bias, not the current one, so a second Set does not halve it again:
    // a captured 2 gives 1 both times.
    QualitySettings::lodBias = _lodBias * 0.5f;
    // Only while the mirror renders: the sky probe's captures use the same renderer and keep theirs.
    RenderPipeline::settings().minObjectPixels[1] = std::max(_minPixels, kMinPixels);
}

void PlanarReflections::PlanarReflectionSettingData::Restore() const {
    Graphics::invertCulling = false;
    RenderSettings::fog = _fog;
    QualitySettings::maximumLODLevel = _maxLod;
    QualitySettings::lodBias = _lodBias;
    RenderPipeline::settings().minObjectPixels[1] = _minPixels;
}

PlanarReflections::PlanarReflections()
    : _planarReflectionTextureId(PropertyToID("_PlanarReflectionTexture")) {}

// The static slot and the subscribed lambda both hold a bare pointer to this object, so both must
// be cleared before it goes.
PlanarReflections::~PlanarReflections() {
    if (_pendingCopy == this) _pendingCopy = nullptr;
    if (_token) RenderPipeline::beginCameraRendering.Remove(_token);
}

Camera* PlanarReflections::reflectionCamera() {
    // The mirror object belongs to a scene and goes with it; never hand out a dead camera.
    if (!_reflectionCamera) return nullptr;
    // The stored pointer is only compared, not followed, until a live camera matches it. The id
    // check rejects a new camera that happens to occupy the old one's address.
    for (Camera* c : Camera::everyCamera())
        if (c == _reflectionCamera && c->GetInstanceID() == _reflectionCameraId) return c;
    _reflectionCamera = nullptr;
    return nullptr;
}

void PlanarReflections::OnEnable() {
    if (!_token)
        _token = RenderPipeline::beginCameraRendering.Add(
            [this](RenderContext& ctx, Camera& cam) { ExecutePlanarReflections(ctx, cam); });
}

void PlanarReflections::OnDisable() {
    Cleanup();
}
void PlanarReflections::OnDestroy() {
    Cleanup();
}

float PlanarReflections::GetScaleValue(ResolutionMulltiplier m) {
    switch (m) {
    case ResolutionMulltiplier::Full:
        return 1.0f;
    case ResolutionMulltiplier::Half:
        return 0.5f;
    case ResolutionMulltiplier::Third:
        return 0.33f;
    case ResolutionMulltiplier::Quarter:
        return 0.25f;
    }
    // Reached only by a value outside the four enumerators, which counts as Half.
    return 0.5f;
}

void PlanarReflections::ReflectionResolution(const Camera& cam, float scale, float multiplier, int& width,
                                             int& height) {
    const float w = static_cast<float>(cam.pixelWidth()) * scale * multiplier;
    const float h = static_cast<float>(cam.pixelHeight()) * scale * multiplier;
    // The casts drop the fraction: 1920 x 1080 at scale 1 and multiplier 0.33 gives 633 x 356.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

// Maps a point x to x - 2(n.x + d)n for the plane (n, d); n must have unit length. For the plane y
// = 2, given as (0, 1, 0, -2), the second row is (0, -1, 0, 4), so height 5 goes to -1.
Mat4 PlanarReflections::CalculateReflectionMatrix(const Vec4& p) {
    Mat4 r;
    r.At(0, 0) = 1 - 2 * p.x * p.x;
    r.At(0, 1) = -2 * p.x * p.y;
    r.At(0, 2) = -2 * p.x * p.z;
    r.At(0, 3) = -2 * p.w * p.x;
    r.At(1, 0) = -2 * p.y * p.x;
    r.At(1, 1) = 1 - 2 * p.y * p.y;
    r.At(1, 2) = -2 * p.y * p.z;
    r.At(1, 3) = -2 * p.w * p.y;
    r.At(2, 0) = -2 * p.z * p.x;
    r.At(2, 1) = -2 * p.z * p.y;
    r.At(2, 2) = 1 - 2 * p.z * p.z;
    r.At(2, 3) = -2 * p.w * p.z;
    r.At(3, 0) = 0;
    r.At(3, 1) = 0;
    r.At(3, 2) = 0;
    r.At(3, 3) = 1;
    return r;
}

Vec4 PlanarReflections::CameraSpacePlane(const Camera& cam, const Vec3& pos, const Vec3& normal,
                                         float sideSign) const {
    const Vec3 offsetPos = pos + normal * m_settings->m_ClipPlaneOffset;
    const Mat4 m = cam.worldToCameraMatrix();
    const Vec3 cpos = m.MultiplyPoint3x4(offsetPos);
    const Vec3 cnormal = m.MultiplyVector(normal).Normalized() * sideSign;
    // The fourth component makes the plane equation zero at the offset point; sideSign chooses
    // which side counts as positive.
    return {cnormal.x, cnormal.y, cnormal.z, -Vec3::Dot(cpos, cnormal)};
}

void PlanarReflections::UpdateCamera(const Camera& src, Camera* dest) const {
    if (!dest) return;
    dest->CopyFrom(src);
    dest->useOcclusionCulling = false;
    if (auto* data = dest->gameObject().GetComponent<PipelineCameraData>())
        data->renderShadows = m_settings->m_Shadows;
}

Camera* PlanarReflections::CreateMirrorObjects() {
    GameObject& go = gameObject().runtime().CreateObject("Planar Reflections");
    Camera& cam = go.AddComponent<Camera>();
    auto& data = go.AddComponent<PipelineCameraData>();
    data.requiresDepthTexture = CameraOverride::Off;
    data.requiresColorTexture = CameraOverride::Off;
    data.rendererIndex = 1;
    go.transform().SetPositionAndRotation(transform().position(), transform().rotation());
    cam.depth = -10;
    cam.SetEnabled(false); // rendered by hand only
    _reflectionCamera = &cam;
    _reflectionCameraId = cam.GetInstanceID();
    return &cam;
}

void PlanarReflections::UpdateReflectionCamera(Camera& realCamera) {
    Camera* mirror = reflectionCamera();
    if (!mirror) mirror = CreateMirrorObjects();

    Vec3 pos = Vec3::Zero(), normal = Vec3::Up();
    if (target) {
        pos = target->transform().position() + Vec3(0, m_planeOffset, 0);
        normal = target->transform().up();
    }
    // The copy comes first, so that the matrices and the layer mask set below are laid over the
    // real camera's values.
    UpdateCamera(realCamera, mirror);

    // The offset raises the mirror plane along the normal: for water at y = 2 with an upright
    // normal and offset 0.07, d is -2.07 and the plane lies at y = 2.07.
    const float d = -Vec3::Dot(normal, pos) - m_settings->m_ClipPlaneOffset;
    const Vec4 reflectionPlane(normal.x, normal.y, normal.z, d);
    const Mat4 reflection = CalculateReflectionMatrix(reflectionPlane);

    const Vec3 f = realCamera.transform().forward();
    mirror->transform().SetForward(Vec3(f.x, -f.y, f.z));
    // World points are reflected first and then seen through the real camera's view. The
    // reflection reverses triangle winding, which is why Set inverts culling.
    mirror->SetWorldToCameraMatrix(realCamera.worldToCameraMatrix() * reflection);

    // Needs the mirror's view matrix from above, as the plane is expressed in its camera space.
    // For water at y = 2, lowering by 0.1 and the default offset of 0.07 put the clip plane at y =
    // 1.97, slightly under the surface.
    const Vec4 clipPlane = CameraSpacePlane(*mirror, pos - Vec3(0, 0.1f, 0), normal, 1.0f);
    mirror->SetProjectionMatrix(realCamera.CalculateObliqueMatrix(clipPlane));
    mirror->cullingMask = m_settings->m_ReflectLayers;

    const Vec3 p = realCamera.transform().position();
    // Reflects the height about pos.y alone, without the clip offset: water at 2 and a camera at 5
    // give -1.
    mirror->transform().SetPosition({p.x, 2 * pos.y - p.y, p.z});
}

void PlanarReflections::PlanarReflectionTexture(const Camera& cam) {
    // The size is taken from the first camera rendered and kept until Cleanup; the lower bound of
    // 1 covers sizes that truncate to zero.
    if (!_reflectionTexture) {
        int w = 0, h = 0;
        ReflectionResolution(cam, RenderPipeline::settings().renderScale, GetScaleValue(), w, h);
        RenderTextureDescriptor desc{std::max(w, 1), std::max(h, 1), RenderTextureFormat::RGB111110Float, 16};
        _reflectionTexture = RenderTexture::GetTemporary(desc);
    }
    if (Camera* mirror = reflectionCamera()) mirror->targetTexture = _reflectionTexture;
}

void PlanarReflections::ExecutePlanarReflections(RenderContext& context, Camera& camera) {
    if (camera.cameraType == CameraType::Reflection || camera.cameraType == CameraType::Preview) return;
    UpdateReflectionCamera(camera);
    PlanarReflectionTexture(camera);
    Camera* mirror = reflectionCamera();
    if (!mirror) return;

    // Captured afresh on each run and before Set, so Restore brings back the values in force just
    // before this reflection.
    const PlanarReflectionSettingData data;
    data.Set();
    try {
        // The mirror's coarser level-of-detail settings reach the groups only if they choose for it.
        LODGroup::SelectAll(*mirror);
        if (!BeginPlanarReflections.Empty()) BeginPlanarReflections.Raise(context, *mirror);
        RenderPipeline::RenderSingleCamera(context, *mirror);
    } catch (...) {
        // Without this, an exception would leave fog off and culling inverted for the cameras that
        // follow.
        data.Restore();
        throw;
    }
    data.Restore();
    // Must follow Restore, so that the groups choose for the real camera under its own detail
    // settings.
    LODGroup::SelectAll(camera);
    if (!EndPlanarReflections.Empty()) EndPlanarReflections.Raise(context, camera);
    // The sea reads a copy, made with the effects map's (see the header); the mirror meanwhile.
    if (context.sink) {
        RenderTextureDescriptor d = _reflectionTexture->descriptor();
        d.depthBufferBits = 0;
        // The copy is reused while size and format stay the same; it carries no depth buffer, so
        // depth is zeroed before the descriptors are compared.
        if (!_reflectionCopy || !(_reflectionCopy->descriptor() == d)) {
            _reflectionCopy = std::make_shared<RenderTexture>(d);
            _reflectionCopy->name = "PlanarReflection";
        }
        _reflectionCopy->SetFilterMode(_reflectionTexture->filterMode());
        // There is one slot: a further reflection render before PublishCopy replaces the entry.
        _pendingCopy = this;
    }
    ShaderGlobals::Values().SetTexture(_planarReflectionTextureId, _reflectionTexture);
}

void PlanarReflections::PublishCopy(CommandList& cmd) {
    // Emptying the slot at once means a second call without a new reflection render records
    // nothing.
    PlanarReflections* p = std::exchange(_pendingCopy, nullptr);
    if (!p || !p->_reflectionTexture || !p->_reflectionCopy) return;
    cmd.CopyTexture(RenderTargetIdentifier::Of(p->_reflectionTexture), p->_reflectionCopy);
    cmd.SetGlobalTexture(p->_planarReflectionTextureId, p->_reflectionCopy);
}

// Runs from both OnDisable and OnDestroy; each step tests and then clears its own state, so a
// repeated call finds nothing left to release.
void PlanarReflections::Cleanup() {
    if (_pendingCopy == this) _pendingCopy = nullptr;
    if (_token) {
        RenderPipeline::beginCameraRendering.Remove(_token);
        _token = 0;
    }
    // Goes through the checked accessor because the scene may already have destroyed the mirror.
    // Its reference to the target is dropped before the texture is released below.
    if (Camera* mirror = reflectionCamera()) {
        mirror->targetTexture.reset();
        if (Runtime* rt = Runtime::Current()) rt->Destroy(mirror->gameObject());
        _reflectionCamera = nullptr;
    }
    if (_reflectionTexture) {
        RenderTexture::ReleaseTemporary(_reflectionTexture);
        _reflectionTexture.reset();
    }
    _reflectionCopy.reset();
}

} // namespace WaterSystem
