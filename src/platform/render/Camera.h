#pragma once
// platform/render/Camera: cameras, as plain component data the game sets and reads with or without
// a graphics device.
//
// Space conventions: world y up, z forward. The world-to-camera matrix maps into view space
// with x right, y up and z forward (the direction the camera looks); the projection maps view
// space to clip space with depth 0 (near) .. 1 (far), as the renderer draws it. Both can be
// overridden (the mirror camera of the planar reflection does) and reset to follow the transform
// and lens again.
//
// Camera::allCameras() lists the enabled cameras by depth; Camera::main() is the first enabled
// camera tagged "MainCamera". PipelineCameraData is the per-camera data of the render pipeline
// (shadows, depth and opaque textures, which renderer draws it).
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/math/Rect.h"

namespace Skerrow {

class RenderTexture;

/// Kinds of camera, as bit values: game 1, scene view 2, preview 4, VR 8, reflection 16.
enum class CameraType { Game = 1, SceneView = 2, Preview = 4, VR = 8, Reflection = 16 };

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    // ---- lens ----
    float fieldOfView = 60.0f;    // vertical, degrees
    float nearClipPlane = 0.3f;   // metres
    float farClipPlane = 1000.0f; // metres
    bool orthographic = false;
    float orthographicSize = 5.0f; // half the view height, metres

    // ---- what and where ----
    LayerMask cullingMask = ~0u;
    /// Cameras render in increasing depth; a later camera draws over an earlier one.
    float depth = 0.0f;
    /// Renders into this texture instead of the screen.
    std::shared_ptr<RenderTexture> targetTexture;
    /// Viewport on the target, normalised 0..1.
    Rect rect{0, 0, 1, 1};
    CameraType cameraType = CameraType::Game;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    ColorRGBA backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    bool allowHDR = true;
    bool allowMSAA = true;
    bool useOcclusionCulling = true;
    /// Follows ScalableBufferManager's factors when true.
    bool allowDynamicResolution = false;

    // ---- sizes ----
    /// The viewport in pixels of the target (the texture, else the screen).
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    /// The size after dynamic resolution (equal to the pixel size when it is off).
    int scaledPixelWidth() const;
    int scaledPixelHeight() const;
    /// Width / height of the viewport; set it to override, ResetAspect to follow the viewport.
    float aspect() const;
    void SetAspect(float a) { aspect_ = a; }
    void ResetAspect() { aspect_ = 0; }

    // ---- matrices ----
    Mat4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Mat4& m);
    void ResetWorldToCameraMatrix() { customView_ = false; }
    bool hasCustomWorldToCamera() const { return customView_; }
    Mat4 cameraToWorldMatrix() const { return worldToCameraMatrix().Inverse(); }
    Mat4 projectionMatrix() const;
    void SetProjectionMatrix(const Mat4& m);
    void ResetProjectionMatrix() { customProjection_ = false; }
    bool hasCustomProjection() const { return customProjection_; }
    /// This camera's projection with its near plane replaced by `clipPlane`, a plane in view
    /// space (a, b, c, d) whose positive side is kept. The far plane is tilted to keep the
    /// frustum's far corners, so depth stays in 0..1.
    Mat4 CalculateObliqueMatrix(const Vec4& clipPlane) const;

    // ---- points ----
    /// x, y in 0..1 of the viewport (0 bottom left), z = distance in front of the camera (metres).
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    /// x, y in pixels of the target, z as above.
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    /// The world point at viewport (x, y) and distance z in front of the camera.
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;

    /// Copies every camera setting of `other` (lens, mask, depth, target, rect, type, clear,
    /// switches, custom matrices), and moves this camera's object to `other`'s pose.
    void CopyFrom(const Camera& other);

    /// Renders this camera now through the render pipeline (no begin-camera notification).
    /// Does nothing headless.
    void Render();

    /// Enabled cameras on active objects, by depth (stable for equal depths).
    static std::vector<Camera*> allCameras();
    /// The first enabled camera tagged "MainCamera", or null.
    static Camera* main();
    /// Every camera component alive, enabled or not.
    static const std::vector<Camera*>& everyCamera();

private:
    float aspect_ = 0; // 0: from the viewport
    bool customView_ = false, customProjection_ = false;
    Mat4 view_, projection_;
};

/// A per-camera choice that can defer to the pipeline settings.
enum class CameraOverride { UsePipelineSettings, Off, On };

/// The render pipeline's per-camera data; a camera without one uses these defaults.
class PipelineCameraData : public Component {
public:
    bool renderShadows = true;
    /// "_CameraDepthTexture" after the opaques: On always; by the pipeline setting, only when a
    /// pass of the camera reads it (the caustics).
    CameraOverride requiresDepthTexture = CameraOverride::UsePipelineSettings;
    /// Kept for the record: the opaque colour copy is not made (the sea blends instead).
    CameraOverride requiresColorTexture = CameraOverride::UsePipelineSettings;
    /// Which renderer of the pipeline draws the camera: -1 the default (0), 1 the light mirror one.
    int rendererIndex = -1;
};

} // namespace Skerrow
