#pragma once
// platform/render/GraphicsDevice: the window and its OpenGL 4.5 core context.
//
// Offers: a window (resizable, fullscreen toggle, vsync off by default) or an offscreen surface
// (SDL's offscreen video driver, or a hidden window) with the same renderer behind it; the
// drawable size; presenting a frame; reading the default framebuffer back; a frame limiter for the
// engine's target frame rate. Failures are DeviceError exceptions whose text says what to do: no
// display (run headless or offscreen), no OpenGL 4.5 core context.
// Hides: SDL2 and libepoxy. Graphics objects (textures, meshes, shaders, buffers) create their GL
// objects lazily on the current device and recreate them after a device change.
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Skerrow {

class DeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DeviceConfig {
    std::string title = "Skerrow";
    int width = 1280, height = 720; // pixels
    /// No visible window: SDL's offscreen driver when no display is set, else a hidden window.
    bool offscreen = false;
    bool fullscreen = false; // desktop fullscreen
    bool resizable = true;
    bool vsync = false;
    /// Debug context: driver messages go to the log.
    bool debug = false;
};

/// The window size to open on a display whose usable area is boundsW x boundsH: the wanted size
/// when it fits, otherwise scaled down keeping its shape so the whole window (title bar aside) is
/// on screen. Unknown bounds (0 or less) keep the wanted size. Never below 320 x 180.
void FitWindowToDisplay(int& width, int& height, int boundsW, int boundsH);

struct DeviceInfo {
    std::string vendor, renderer, version, glslVersion, videoDriver;
    int major = 0, minor = 0;
    int maxTextureSize = 0, maxSamples = 0;
    /// The frames are drawn by the CPU (Mesa's llvmpipe, softpipe or swrast), so the game should
    /// start with its cheaper settings.
    bool software() const {
        for (const char* name : {"llvmpipe", "softpipe", "swrast"})
            if (renderer.find(name) != std::string::npos) return true;
        return false;
    }
};

class GraphicsDevice {
public:
    /// Opens the window and the context, and makes them current. Throws DeviceError.
    static std::unique_ptr<GraphicsDevice> Create(const DeviceConfig& config);
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    /// The device whose context is current (the last one created and not yet destroyed).
    static GraphicsDevice* Current();
    /// Counts device creations; graphics objects compare it with the one they were made on.
    /// 0 while no device exists.
    static uint64_t Generation();

    const DeviceConfig& config() const { return config_; }
    const DeviceInfo& info() const { return info_; }
    bool offscreen() const { return config_.offscreen; }

    /// Size of the default framebuffer in pixels (follows window resizes).
    int width() const;
    int height() const;
    /// Resizes the window (or the offscreen surface).
    void Resize(int w, int h);
    bool fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    void SetVSync(bool on);
    bool vsync() const { return vsync_; }

    /// Shows the frame drawn into the default framebuffer.
    void Present();
    /// Waits for the GPU to finish all submitted work (frame timing on software GL).
    void Finish();
    /// Reads the default framebuffer, RGBA8, bottom row first.
    std::vector<uint8_t> ReadPixels() const;

private:
    GraphicsDevice() = default;
    DeviceConfig config_;
    DeviceInfo info_;
    void* window_ = nullptr;  // SDL_Window
    void* context_ = nullptr; // SDL_GLContext
    bool fullscreen_ = false, vsync_ = false;
    bool ownsSdlVideo_ = false;
    int offscreenW_ = 0, offscreenH_ = 0;
    GraphicsDevice* previous_ = nullptr;
};

/// Sleeps so that frames come no faster than a target rate (-1 or 0: no cap).
class FrameLimiter {
public:
    /// Call once per frame after presenting; returns the seconds since the previous call.
    float Wait(int targetFrameRate);

private:
    std::chrono::steady_clock::time_point last_{};
    bool started_ = false;
};

/// Text telling how to run without a display (headless or offscreen).
std::string HeadlessHint();

} // namespace Skerrow
