/*
 * Turns a camera's plain settings into viewport sizes, view and projection matrices and point
 * conversions, and keeps the list of live cameras. Sizes start at pixelRect; aspect builds on it
 * and feeds projectionMatrix, and the point conversions combine the two matrices. Derived values
 * are not cached, so a changed setting counts from the next call. The constructor and destructor
 * maintain the list without a lock, and the static lookups walk it.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/render/PipelineHooks.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"

namespace Skerrow {

namespace {
// A function-local static exists from its first use, so even a camera built during static
// initialisation finds a list to join.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cams;
    return cams;
}
// Zero gives 0, so an oblique plane with no x or y part picks the middle of that clip range
// instead of a corner.
float Sign(float v) {
    return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
}
} // namespace

Camera::Camera() {
    Registry().push_back(this);
}

Camera::~Camera() {
    std::erase(Registry(), this);
    Graphics::ForgetCamera(this);
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (targetTexture) {
        w = static_cast<float>(targetTexture->width());
        h = static_cast<float>(targetTexture->height());
    }
    // The edges are clamped separately, so a rect that sticks out is cut, not shifted: x -0.25
    // with width 0.5 leaves edges 0 and 0.25, 200 pixels on an 800 pixel target.
    const float x0 = Math::Clamp01(rect.x), y0 = Math::Clamp01(rect.y);
    const float x1 = Math::Clamp01(rect.x + rect.width), y1 = Math::Clamp01(rect.y + rect.height);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}
int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

int Camera::scaledPixelWidth() const {
    const int w = pixelWidth();
    if (!allowDynamicResolution) return w;
    // The product is truncated (101 pixels at 0.5 give 50) and kept at 1 or more, so a small
    // factor cannot produce an empty size.
    return std::max(1, static_cast<int>(static_cast<float>(w) * ScalableBufferManager::widthScaleFactor()));
}

int Camera::scaledPixelHeight() const {
    const int h = pixelHeight();
    if (!allowDynamicResolution) return h;
    return std::max(1, static_cast<int>(static_cast<float>(h) * ScalableBufferManager::heightScaleFactor()));
}

float Camera::aspect() const {
    if (aspect_ > 0) return aspect_;
    const Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
    if (customView_) return view_;
    return Mat4::View(transform().position(), transform().rotation());
}

void Camera::SetWorldToCameraMatrix(const Mat4& m) {
    view_ = m;
    customView_ = true;
}

Mat4 Camera::projectionMatrix() const {
    if (customProjection_) return projection_;
    // Keeps the depth range from collapsing: near 0.3 with far 0.1 is drawn with far 0.301.
    const float n = std::max(nearClipPlane, 1e-4f);
    const float f = std::max(farClipPlane, n + 1e-3f);
    const float a = aspect();
    if (orthographic) {
        const float s = orthographicSize;
        return Mat4::Ortho(-s * a, s * a, -s, s, n, f);
    }
    return Mat4::Perspective(Math::Clamp(fieldOfView, 0.01f, 179.0f), a, n, f);
}

void Camera::SetProjectionMatrix(const Mat4& m) {
    projection_ = m;
    customProjection_ = true;
}

Mat4 Camera::CalculateObliqueMatrix(const Vec4& c) const {
    // Lengyel's oblique near plane, for depth 0..1: clip z = k * dot(C, v), with k chosen so that
    // the far plane (w - z = 0) still passes through the frustum corner opposite the plane.
    Mat4 p = projectionMatrix();
    // The far corner on the plane's positive side, taken back to view space. It needs no divide by
    // w, because its scale cancels in k.
    const Vec4 q = p.Inverse() * Vec4(Sign(c.x), Sign(c.y), 1.0f, 1.0f);
    const float cq = Vec4::Dot(c, q);
    if (std::fabs(cq) < 1e-12f) return p;
    const float k = Vec4::Dot(p.GetRow(3), q) / cq;
    // On the plane the new clip z is 0, the near depth; at q it equals w, the far depth.
    p.SetRow(2, c * k);
    return p;
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Vec3 v = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vec4 clip = projectionMatrix() * Vec4(v, 1.0f);
    const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // z is the view-space depth, not the clip depth, so a negative z tells the caller that the
    // point lies behind the camera.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, v.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec3 vp = WorldToViewportPoint(world);
    const Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& vp) const {
    const Mat4 invP = projectionMatrix().Inverse();
    Vec4 p = invP * Vec4(vp.x * 2.0f - 1.0f, vp.y * 2.0f - 1.0f, 0.5f, 1.0f);
    Vec3 view = p.w != 0 ? p.xyz() / p.w : p.xyz();
    // The unprojected point only fixes the ray. In perspective it is scaled along the ray: (2, 0,
    // 4) asked for distance 10 becomes (5, 0, 10). Orthographic rays are parallel, so there only z
    // is replaced.
    if (orthographic)
        view.z = vp.z;
    else if (view.z != 0)
        view = view * (vp.z / view.z);
    return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

void Camera::CopyFrom(const Camera& o) {
    if (&o == this) return;
    fieldOfView = o.fieldOfView;
    nearClipPlane = o.nearClipPlane;
    farClipPlane = o.farClipPlane;
    orthographic = o.orthographic;
    orthographicSize = o.orthographicSize;
    cullingMask = o.cullingMask;
    depth = o.depth;
    targetTexture = o.targetTexture;
    rect = o.rect;
    cameraType = o.cameraType;
    clearFlags = o.clearFlags;
    backgroundColor = o.backgroundColor;
    allowHDR = o.allowHDR;
    allowMSAA = o.allowMSAA;
    useOcclusionCulling = o.useOcclusionCulling;
    allowDynamicResolution = o.allowDynamicResolution;
    aspect_ = o.aspect_;
    // The override flags travel with their matrices, so a copied custom view still wins over the
    // pose set below.
    customView_ = o.customView_;
    customProjection_ = o.customProjection_;
    view_ = o.view_;
    projection_ = o.projection_;
    transform().SetPositionAndRotation(o.transform().position(), o.transform().rotation());
}

void Camera::Render() {
    if (auto* r = detail::GetActiveRenderer()) r->RenderSingle(nullptr, *this);
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Registry())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // Equal depths keep their registration order, which a plain sort could change between calls.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* Camera::main() {
    for (Camera* c : Registry())
        if (c->isActiveAndEnabled() && c->gameObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

const std::vector<Camera*>& Camera::everyCamera() {
    // This is the live list itself: creating or destroying a camera while looping over it
    // invalidates the loop's iterators.
    return Registry();
}

} // namespace Skerrow
