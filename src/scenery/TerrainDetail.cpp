/*
 * Decides, for the camera about to render, which version of a terrain tile is shown, and hides the
 * tile's other versions. SetTiles takes the tiles over and brings their error tables into the
 * shape the rest relies on: one entry per version, never falling from fine to coarse. Select turns
 * distance, field of view and image height into pixels per metre, and the VersionFor overloads
 * weigh errors against the tolerance with it. The result lives in the renderers' own flags, so it
 * holds until the next Select, which the events hooked up in OnEnable trigger.
 */
#include "scenery/TerrainDetail.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "water/PlanarReflections.h"

namespace Skerrow {

bool TerrainDetail::castShadows = true;

void TerrainDetail::SetTiles(std::vector<Tile> tiles) {
    tiles_ = std::move(tiles);
    for (Tile& t : tiles_) {
        // Versions without an error start at 0 here and then inherit the largest error before
        // them: {0, 0.4} for three versions becomes {0, 0.4, 0}, then {0, 0.4, 0.4}.
        t.errors.resize(t.versions.size(), 0.0f);
        for (size_t k = 1; k < t.errors.size(); ++k)
            t.errors[k] = std::max(t.errors[k], t.errors[k - 1]);
        const size_t parts = static_cast<size_t>(std::max(t.parts, 0)) * std::max(t.parts, 0);
        // Part errors count only with a positive part count and one list per version; otherwise
        // parts drops to 0, which sends Select to the whole-tile errors.
        if (parts == 0 || t.partErrors.size() != t.versions.size()) {
            t.parts = 0;
            t.partErrors.clear();
        }
        // Runs from fine to coarse because each list is raised to the one before it, which must
        // already have its full length and final values.
        for (size_t k = 0; k < t.partErrors.size(); ++k) {
            t.partErrors[k].resize(parts, 0.0f);
            if (k > 0)
                for (size_t r = 0; r < parts; ++r)
                    t.partErrors[k][r] = std::max(t.partErrors[k][r], t.partErrors[k - 1][r]);
        }
        // Until a camera chooses, the most detailed version alone.
        for (size_t k = 0; k < t.versions.size(); ++k)
            if (t.versions[k]) t.versions[k]->forceHidden = k != 0;
    }
}

int TerrainDetail::VersionFor(const std::vector<float>& errors, float pixelsPerMetre, float tolerance,
                              int firstVersion) {
    const int n = static_cast<int>(errors.size());
    if (n == 0) return -1;
    // A first version past the end falls back to the coarsest one, so the result is a valid index
    // whenever there are versions.
    const int first = std::clamp(firstVersion, 0, n - 1);
    // Searches from the coarsest end, so the first fit is the answer. With errors {0, 0.5, 1.5}, 2
    // pixels per metre and a tolerance of 2, version 2 comes to 3 pixels and fails, version 1
    // comes to 1 and is returned.
    for (int k = n - 1; k > first; --k)
        if (errors[static_cast<size_t>(k)] * pixelsPerMetre <= tolerance) return k;
    return first;
}

int TerrainDetail::VersionFor(const std::vector<std::vector<float>>& partErrors,
                              const std::vector<float>& pixelsPerMetre, float tolerance, int firstVersion) {
    const int n = static_cast<int>(partErrors.size());
    if (n == 0) return -1;
    const int first = std::clamp(firstVersion, 0, n - 1);
    for (int k = n - 1; k > first; --k) {
        const std::vector<float>& e = partErrors[static_cast<size_t>(k)];
        bool fits = true;
        // One part over the tolerance rejects the version for the whole tile. Parts missing from
        // either list are not tested.
        for (size_t r = 0; r < e.size() && r < pixelsPerMetre.size() && fits; ++r)
            fits = e[r] * pixelsPerMetre[r] <= tolerance;
        if (fits) return k;
    }
    return first;
}

void TerrainDetail::Select(const Camera& camera) {
    const float tolerance = pixelTolerance / std::max(QualitySettings::lodBias, 1e-3f);
    const float height = static_cast<float>(std::max(camera.pixelHeight(), 1));
    // Half the field of view, from degrees to radians. The clamp keeps the tangent above zero, as
    // it is divided by below, and short of its pole at 90 degrees.
    const float halfTan = std::tan(std::clamp(camera.fieldOfView, 1.0f, 179.0f) * 0.5f * 0.01745329f);
    const Vec3 eye = camera.transform().position();
    for (Tile& t : tiles_) {
        if (t.versions.empty() || !t.versions[0]) continue;
        // This start value is final for orthographic cameras, where distance does not change the
        // size on screen; other cameras replace it below.
        int choice = std::clamp(QualitySettings::maximumLODLevel, 0, static_cast<int>(t.versions.size()) - 1);
        if (!camera.orthographic) {
            // Measured on version 0 whatever is showing now, so the current choice cannot
            // influence the next one.
            const Bounds b = t.versions[0]->bounds();
            auto pixelsPerMetre = [&](const Bounds& part) {
                // An eye inside the box is at distance 0; the floor of 1 m keeps the division
                // finite.
                const float d = std::max((part.ClosestPoint(eye) - eye).Length(), 1.0f);
                // With 1080 pixels, a 60 degree view and 100 m this gives about 9.35 pixels per
                // metre, so a 2 pixel tolerance admits errors up to about 0.21 m.
                return height / (2.0f * d * halfTan);
            };
            if (t.parts > 0) {
                ppm_.clear();
                const Vec3 lo = b.min(), size = b.size();
                const float w = size.x / static_cast<float>(t.parts),
                            h = size.z / static_cast<float>(t.parts);
                // Row by row along x, the order in which partErrors is indexed.
                for (int pj = 0; pj < t.parts; ++pj)
                    for (int pi = 0; pi < t.parts; ++pi) {
                        const Vec3 a{lo.x + w * static_cast<float>(pi), lo.y,
                                     lo.z + h * static_cast<float>(pj)};
                        ppm_.push_back(pixelsPerMetre(Bounds::FromMinMax(a, a + Vec3(w, size.y, h))));
                    }
                choice = VersionFor(t.partErrors, ppm_, tolerance, QualitySettings::maximumLODLevel);
            } else {
                choice = VersionFor(t.errors, pixelsPerMetre(b), tolerance, QualitySettings::maximumLODLevel);
            }
        }
        for (size_t k = 0; k < t.versions.size(); ++k)
            if (Renderer* r = t.versions[k]) {
                r->forceHidden = static_cast<int>(k) != choice;
                // Written on every selection, so a change of castShadows reaches the renderers at
                // the next one.
                r->shadowCastingMode = castShadows ? ShadowCastingMode::On : ShadowCastingMode::Off;
            }
    }
}

void TerrainDetail::OnEnable() {
    auto select = [this](RenderContext&, Camera& camera) {
        if (camera.cameraType != CameraType::Preview) Select(camera);
    };
    subscription_ = RenderPipeline::beginCameraRendering.Add(select);
    // The mirror renders inside its camera's turn, with its own (coarser) settings: choose for
    // it, then again for the camera, whichever order the begin-camera handlers run in.
    mirrorBegin_ = WaterSystem::PlanarReflections::BeginPlanarReflections.Add(select);
    mirrorEnd_ = WaterSystem::PlanarReflections::EndPlanarReflections.Add(select);
}

void TerrainDetail::OnDisable() {
    // The handlers capture this component, so they must be gone before it is.
    RenderPipeline::beginCameraRendering.Remove(subscription_);
    WaterSystem::PlanarReflections::BeginPlanarReflections.Remove(mirrorBegin_);
    WaterSystem::PlanarReflections::EndPlanarReflections.Remove(mirrorEnd_);
    subscription_ = mirrorBegin_ = mirrorEnd_ = 0;
}

} // namespace Skerrow
