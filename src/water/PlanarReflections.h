#pragma once
// The planar reflection of the sea: before every camera renders, a hidden mirror camera renders
// the scene reflected in the water plane, with an oblique near plane on the water, into a texture;
// the sea shader samples a copy of it as "_PlanarReflectionTexture" (a texture drawn this frame
// would make the first sea tile wait for the whole opaque scene on the software rasteriser).
// The copy is made later, by the water-effects pass just before the opaques (`PublishCopy`): a copy
// waits until everything queued is rasterised, so one wait there covers the mirror, the shadow map
// and the effects map, and the mirror is rasterised while the shadows are still being drawn.
//
// Water adds this component next to itself, hands it the settings asset's record and enables it
// only for planar reflections. The mirror camera uses the pipeline's light renderer (index 1) and
// renders with fog off, the finest level of detail skipped, half the level-of-detail bias, nothing
// under four pixels across and, by default, no shadows.
#include <cstdint>
#include <memory>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderPass.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/Texture.h"

namespace WaterSystem {

class PlanarReflections : public Skerrow::Component {
public:
    /// Size of the reflection texture relative to the camera.
    enum class ResolutionMulltiplier : int32_t { Full = 0, Half = 1, Third = 2, Quarter = 3 };

    struct PlanarReflectionSettings {
        ResolutionMulltiplier m_ResolutionMultiplier = ResolutionMulltiplier::Third;
        float m_ClipPlaneOffset = 0.07f;          // metres the clip plane is pushed along the water normal
        Skerrow::LayerMask m_ReflectLayers = ~0u; // layers drawn into the reflection
        bool m_Shadows = false;                   // whether the reflection render draws shadows
    };

    /// The global render switches a reflection render changes, captured when constructed.
    struct PlanarReflectionSettingData {
        bool _fog;
        int _maxLod;
        float _lodBias;
        float _minPixels;
        PlanarReflectionSettingData();
        /// Mirrored culling, no fog, level of detail 1 and up, half the bias, and nothing under
        /// kMinPixels across (the waves smear the reflection over a few pixels anyway).
        void Set() const;
        void Restore() const;
        static constexpr float kMinPixels = 4.0f;
    };

    PlanarReflections();
    ~PlanarReflections() override;

    /// The settings read on every reflection render: a record of its own until the water controller
    /// shares its settings asset's record (the pointer keeps that asset alive).
    std::shared_ptr<PlanarReflectionSettings> m_settings = std::make_shared<PlanarReflectionSettings>();
    /// Defines the mirror plane (its position and up vector) when set; else the plane is y = 0.
    Skerrow::GameObject* target = nullptr;
    float m_planeOffset = 0; // metres the plane is raised when target is set

    /// Raised just before each reflection render, with the mirror camera.
    static Skerrow::Event<Skerrow::RenderContext&, Skerrow::Camera&> BeginPlanarReflections;
    /// Raised just after each reflection render, with the camera it was made for (what chose its
    /// detail for the mirror chooses again for that camera).
    static Skerrow::Event<Skerrow::RenderContext&, Skerrow::Camera&> EndPlanarReflections;

    /// The begin-camera handler: renders the reflection for `camera`.
    void ExecutePlanarReflections(Skerrow::RenderContext& context, Skerrow::Camera& camera);

    // ---- the steps, public for tests ----
    static float GetScaleValue(ResolutionMulltiplier m);
    float GetScaleValue() const { return GetScaleValue(m_settings->m_ResolutionMultiplier); }
    /// Texture size: trunc(pixel size x scale x multiplier), in 32-bit floats in that order.
    static void ReflectionResolution(const Skerrow::Camera& cam, float scale, float multiplier, int& width,
                                     int& height);
    static Skerrow::Mat4 CalculateReflectionMatrix(const Skerrow::Vec4& plane);
    Skerrow::Vec4 CameraSpacePlane(const Skerrow::Camera& cam, const Skerrow::Vec3& pos,
                                   const Skerrow::Vec3& normal, float sideSign) const;
    void UpdateReflectionCamera(Skerrow::Camera& realCamera);
    void UpdateCamera(const Skerrow::Camera& src, Skerrow::Camera* dest) const;
    void PlanarReflectionTexture(const Skerrow::Camera& cam);
    void Cleanup();

    /// Makes the copy the sea reads, if a reflection render since the last call left one to make,
    /// and points the sea at it. Until then the sea reads the mirror itself (right, only slower).
    static void PublishCopy(Skerrow::CommandList& cmd);

    /// The shared mirror camera (null until the first reflection render).
    static Skerrow::Camera* reflectionCamera();
    const std::shared_ptr<Skerrow::RenderTexture>& reflectionTexture() const { return _reflectionTexture; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Skerrow::Camera* CreateMirrorObjects();

    static Skerrow::Camera* _reflectionCamera;
    static Skerrow::InstanceId _reflectionCameraId;
    static PlanarReflections* _pendingCopy; // rendered, its copy not made yet
    std::shared_ptr<Skerrow::RenderTexture> _reflectionTexture;
    std::shared_ptr<Skerrow::RenderTexture> _reflectionCopy; // what the sea reads
    int _planarReflectionTextureId;
    Skerrow::Event<Skerrow::RenderContext&, Skerrow::Camera&>::Token _token = 0;
};

} // namespace WaterSystem
