#pragma once
// platform/render/RenderSettings: the global render switches the game reads and writes, all plain
// CPU values that work with no graphics device (headless runs set them too; nothing draws).
//
//   Screen                 the size of the default render surface (the window, or the offscreen
//                          surface; 1280 x 720 until a device exists)
//   RenderSettings         fog, ambient light, sky-box material, the sun
//   LightmapSettings       the scene's light maps, picked by each renderer's lightmapIndex
//   QualitySettings        quality level, level-of-detail bias and maximum level index
//   PipelineSettings       the render pipeline asset: render scale, shader batcher, shadows, HDR
//   ScalableBufferManager  dynamic-resolution factors of cameras that allow it
//
// The renderer reads them when it draws a camera.
#include <memory>
#include <vector>

#include "platform/math/Math.h"

namespace Skerrow {

class Material;
class Light;
class Texture2D;

class Screen {
public:
    static int width();
    static int height();
    /// Set by the graphics device when the surface changes size; tests may set it too.
    static void SetSize(int w, int h);
};

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

class RenderSettings {
public:
    static bool fog;                  // false
    static FogMode fogMode;           // ExponentialSquared
    static ColorRGBA fogColor;        // pale haze blue
    static float fogDensity;          // 0.0015 per metre (exponential modes)
    static float fogStartDistance;    // 0 m (linear)
    static float fogEndDistance;      // 300 m (linear)
    static ColorRGBA ambientSkyColor; // ambient light from above
    static ColorRGBA ambientEquatorColor;
    static ColorRGBA ambientGroundColor;
    static float ambientIntensity; // 1
    /// Material the sky is drawn with; null draws the built-in procedural sky.
    static std::shared_ptr<Material> skybox;
    /// The sun: the directional light that lights and shadows the scene. When null the renderer
    /// takes the brightest active directional light.
    static Light* sun;
    /// Back to the defaults above.
    static void Reset();
};

/// Baked light maps: how much sky each texel sees, 0 (none) .. 1 (open sky), in the red
/// channel. Shaders that read them multiply their ambient light by it; a renderer whose index is
/// out of range reads white (open sky). RenderSettings::Reset clears them.
class LightmapSettings {
public:
    static std::vector<std::shared_ptr<Texture2D>> lightmaps;
};

class QualitySettings {
public:
    static float lodBias;       // 1: level-of-detail distances are multiplied by it
    static int maximumLODLevel; // 0: levels below this index are skipped
    static int qualityLevel;    // index into the game's quality profiles
    static void Reset();
};

/// The render pipeline asset: one per run, shared by every camera.
struct PipelineSettings {
    float renderScale = 1.0f;  // 0.1..2; the cameras render at this share of their size
    bool useSRPBatcher = true; // batch draws that share a shader variant
    bool supportsHDR = true;
    int msaaSampleCount = 1; // targets are single-sampled; kept for the record
    bool supportsMainLightShadows = true;
    int mainLightShadowmapResolution = 1024;
    float shadowDistance = 120.0f; // metres from the camera the sun shadow covers
    /// World heights (metres) between which shadows are received: the map covers only this layer
    /// of what the camera sees.
    float shadowReceiversBottom = -4.0f, shadowReceiversTop = 80.0f;
    bool supportsCameraDepthTexture = true; // for the passes that read it (the caustics)
    bool supportsCameraOpaqueTexture = false;
    int rendererCount = 2; // 0: the full forward renderer, 1: the light mirror renderer
    /// Each renderer (by index) leaves out what would cover less than this many pixels of its
    /// target across (a buoy far off, a speck in a quarter-size mirror): its vertices and its
    /// draw cost the drawing thread the same however small it comes out. 0 draws everything.
    float minObjectPixels[2] = {1.0f, 2.0f};
    enum class DebugLevel { Disabled, Profiling };
    DebugLevel debugLevel = DebugLevel::Disabled; // Profiling: development builds that check their set-up
};

/// Dynamic resolution: cameras with allowDynamicResolution render at these shares of their size
/// (on top of the render scale).
class ScalableBufferManager {
public:
    static float widthScaleFactor();
    static float heightScaleFactor();
    /// Factors are clamped to 0.1..1.
    static void ResizeBuffers(float widthScale, float heightScale);
};

} // namespace Skerrow
