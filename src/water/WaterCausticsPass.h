#pragma once
// The caustics pass. Usually it only switches the sea bed's own caustics on for the opaques that
// follow (the bed's shader multiplies its colour by the pattern where it lies under the water)
// and, as a second pass after them, off again: no pass goes over the whole sea. As the debug view
// (or for a bed drawn with another shader) it draws a 1000 m square on y = 0 under the camera with
// the caustics material, which finds the bed in the sea's top-down capture, not in the camera's
// depth, so the frame does not wait for its opaque scene to be drawn before going on.
#include <memory>
#include <string>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderPass.h"

namespace WaterSystem {

class WaterCausticsPass : public Skerrow::RenderPass {
public:
    /// Draw the square, or switch the bed's caustics on (setting what the bed's shader reads from
    /// the caustics material) or off.
    enum class Kind { Quad, BedOn, BedOff };
    /// The keyword the bed's shader draws its caustics with.
    static constexpr const char* kBedKeyword = "_CAUSTICS";
    Kind kind = Kind::Quad;
    const std::string k_RenderWaterCausticsTag = "Render Water Caustics";
    Skerrow::ProfilingSampler m_WaterCaustics_Profile{"Render Water Caustics"};
    std::shared_ptr<Skerrow::Material> WaterCausticMaterial;

    /// The square of side `size` in the plane y = 0, four vertices, triangles (0, 2, 1), (2, 3, 1).
    static std::shared_ptr<Skerrow::Mesh> GenerateCausticsMesh(float size);
    /// The sun's local-to-world matrix, or a rotation by (-45, 45, 0) without a sun.
    static Skerrow::Mat4 LightMatrix();
    /// Where the square goes for a camera: under it, on y = 0.
    static Skerrow::Mat4 QuadMatrix(const Skerrow::Camera& camera);
    static const std::shared_ptr<Skerrow::Mesh>& mesh() { return m_mesh; }

    void Execute(Skerrow::RenderContext& context, Skerrow::RenderingData& renderingData) override;

private:
    static std::shared_ptr<Skerrow::Mesh> m_mesh;
};

} // namespace WaterSystem
