/*
 * Stores the process-wide render settings as plain static values, so they can be read and written
 * with no graphics device. Surface size and dynamic-resolution factors sit behind setters that
 * keep them in range; the other settings are public and take whatever is assigned. Nothing here
 * locks or notifies, so readers see the latest value.
 */
#include "platform/render/RenderSettings.h"

#include <algorithm>

#include "platform/render/Material.h"

namespace Skerrow {

namespace {
int g_screenW = 1280, g_screenH = 720;
float g_dynW = 1.0f, g_dynH = 1.0f;
} // namespace

int Screen::width() {
    return g_screenW;
}
int Screen::height() {
    return g_screenH;
}
void Screen::SetSize(int w, int h) {
    // A bad side rejects the whole call, so the size stays positive: SetSize(1920, 0) keeps both
    // old values.
    if (w > 0 && h > 0) {
        g_screenW = w;
        g_screenH = h;
    }
}

bool RenderSettings::fog = false;
FogMode RenderSettings::fogMode = FogMode::ExponentialSquared;
ColorRGBA RenderSettings::fogColor{0.72f, 0.82f, 0.90f, 1.0f};
float RenderSettings::fogDensity = 0.0015f;
float RenderSettings::fogStartDistance = 0.0f;
float RenderSettings::fogEndDistance = 300.0f;
ColorRGBA RenderSettings::ambientSkyColor{0.52f, 0.62f, 0.76f, 1.0f};
ColorRGBA RenderSettings::ambientEquatorColor{0.45f, 0.50f, 0.55f, 1.0f};
ColorRGBA RenderSettings::ambientGroundColor{0.30f, 0.28f, 0.24f, 1.0f};
float RenderSettings::ambientIntensity = 1.0f;
std::shared_ptr<Material> RenderSettings::skybox;
Light* RenderSettings::sun = nullptr;

// These values repeat the initialisers above, so change both together.
void RenderSettings::Reset() {
    fog = false;
    fogMode = FogMode::ExponentialSquared;
    fogColor = {0.72f, 0.82f, 0.90f, 1.0f};
    fogDensity = 0.0015f;
    fogStartDistance = 0.0f;
    fogEndDistance = 300.0f;
    ambientSkyColor = {0.52f, 0.62f, 0.76f, 1.0f};
    ambientEquatorColor = {0.45f, 0.50f, 0.55f, 1.0f};
    ambientGroundColor = {0.30f, 0.28f, 0.24f, 1.0f};
    ambientIntensity = 1.0f;
    skybox.reset();
    sun = nullptr;
    LightmapSettings::lightmaps.clear();
}

std::vector<std::shared_ptr<Texture2D>> LightmapSettings::lightmaps;

float QualitySettings::lodBias = 1.0f;
int QualitySettings::maximumLODLevel = 0;
int QualitySettings::qualityLevel = 0;

// RenderSettings::Reset leaves these alone; call both for a full reset.
void QualitySettings::Reset() {
    lodBias = 1.0f;
    maximumLODLevel = 0;
    qualityLevel = 0;
}

float ScalableBufferManager::widthScaleFactor() {
    return g_dynW;
}
float ScalableBufferManager::heightScaleFactor() {
    return g_dynH;
}
void ScalableBufferManager::ResizeBuffers(float w, float h) {
    // NaN compares false both ways; treat it as "full size".
    g_dynW = w == w ? std::clamp(w, 0.1f, 1.0f) : 1.0f;
    // Each axis is handled alone: (0.05, 1.5) stores 0.1 and 1.0. Clamping alone would let NaN
    // through.
    g_dynH = h == h ? std::clamp(h, 0.1f, 1.0f) : 1.0f;
}

} // namespace Skerrow
