#pragma once
// The planar reflection of the sea: a mirror camera rendered into "_PlanarReflectionTexture".
//
// This header holds the settings record the water data assets carry and the component's state;
// the mirror rendering itself belongs to the renderer (it subscribes to the begin-camera event
// while enabled). Water adds this component next to itself, hands it the settings asset's record
// and enables it only for planar reflections.
#include <cstdint>
#include <memory>

#include "platform/core/Object.h"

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

    /// The settings read on every reflection render: a record of its own until the water controller
    /// shares its settings asset's record (the pointer keeps that asset alive).
    std::shared_ptr<PlanarReflectionSettings> m_settings = std::make_shared<PlanarReflectionSettings>();
    /// Defines the mirror plane (its position and up vector) when set; else the plane is y = 0.
    Skerrow::GameObject* target = nullptr;
    float m_planeOffset = 0; // metres the plane is raised when target is set
};

} // namespace WaterSystem
