#pragma once
// platform/render/Texture: 2D textures, cube maps and render textures.
//
// Texture2D and Cubemap keep their pixels on the CPU (so the game can build, read and sample them
// with no graphics device, as headless runs do) and upload on first use by the renderer after
// Apply. Generated content that only the renderer needs is made lazily: Texture2D::Deferred gives
// a texture whose fill runs on its first use (an upload, or any pixel read or write), so a run
// that never draws it never pays for it. RenderTexture lives on the GPU only: colour and/or depth, created on
// first use, readable back for tests and screenshots. Temporary render textures come from a pool keyed by
// descriptor.
//
// Hides: the GL texture and framebuffer objects (see GraphicsDevice for the context).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace Skerrow {

enum class TextureFormat {
    RGBA32,    // 8-bit RGBA
    R8,        // 8-bit single channel
    RGBAHalf,  // 16-bit float RGBA
    RGBAFloat, // 32-bit float RGBA
    RFloat,    // 32-bit float single channel
};

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };
enum class TextureDimension { Tex2D, Cube };

/// A texture file that could not be read, or a size that cannot be made.
class TextureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Texture {
public:
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    virtual TextureDimension dimension() const { return TextureDimension::Tex2D; }
    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode f) {
        filter_ = f;
        ++samplerVersion_;
    }
    TextureWrapMode wrapMode() const { return wrap_; }
    void SetWrapMode(TextureWrapMode w) {
        wrap_ = w;
        ++samplerVersion_;
    }
    std::string name;

    /// Internal: the GL name for the current device, creating or updating it as needed (0 when
    /// there is no device).
    virtual uint32_t NativeHandle() const = 0;

protected:
    Texture(int w, int h) : width_(w), height_(h) {}
    void ApplySampler(uint32_t tex, bool hasMips) const;
    void DeleteNative() const;

    int width_, height_;
    FilterMode filter_ = FilterMode::Bilinear;
    TextureWrapMode wrap_ = TextureWrapMode::Repeat;
    uint64_t samplerVersion_ = 1;
    mutable uint32_t gl_ = 0;           // GL texture name
    mutable uint64_t glGeneration_ = 0; // device generation the name belongs to
    mutable uint64_t appliedSampler_ = 0;
    mutable uint64_t uploaded_ = 0; // content version on the GPU
};

class Texture2D final : public Texture {
public:
    /// A w x h texture, cleared to transparent black. `linear` is kept for the record: all
    /// colours are treated as linear values.
    Texture2D(int w, int h, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false,
              bool linear = true);

    /// A texture of that size whose pixels `fill` makes on first use, then Apply()s; size,
    /// format, name, wrap and filter are set now. `fill` runs once, on the thread that uses the
    /// texture first, and must own (capture by value) all it reads.
    static std::shared_ptr<Texture2D> Deferred(int w, int h, TextureFormat format, bool mipChain,
                                               std::function<void(Texture2D&)> fill);
    /// False until a deferred texture's fill has run (always true for other textures).
    bool IsFilled() const { return !pending_; }

    TextureFormat format() const { return format_; }
    bool mipChain() const { return mips_; }

    void SetPixel(int x, int y, const ColorRGBA& c);
    ColorRGBA GetPixel(int x, int y) const;
    /// Bilinear sample at uv in 0..1 (texel centres at (i + 0.5) / size), honouring the wrap mode.
    ColorRGBA GetPixelBilinear(float u, float v) const;
    /// Row by row from the bottom row up, width * height colours.
    void SetPixels(std::span<const ColorRGBA> colors);
    std::vector<ColorRGBA> GetPixels() const;
    /// Marks the pixels for upload; the renderer uploads them on next use.
    void Apply(bool updateMipmaps = true);

    /// Raw storage: 4 bytes per pixel for RGBA32, 1 for R8, 4 floats (RGBAHalf, RGBAFloat) or 1 (RFloat).
    std::span<const uint8_t> bytes() const {
        Fill();
        return bytes_;
    }
    std::span<const float> floats() const {
        Fill();
        return floats_;
    }

    /// Reads a PNG (8-bit, any channel count expanded to RGBA). Throws TextureError naming the file.
    static std::shared_ptr<Texture2D> LoadPNG(const std::string& path);
    /// Writes an RGBA32 or R8 texture as a PNG; false (and a logged error) on failure.
    bool WritePNG(const std::string& path) const;

    uint32_t NativeHandle() const override;

private:
    int Channels() const;
    bool IsFloat() const { return format_ != TextureFormat::RGBA32 && format_ != TextureFormat::R8; }
    /// Runs a deferred fill if it has not run yet. Pixels are content, not state: reading them
    /// through a const texture may make them.
    void Fill() const {
        if (pending_) RunPendingFill();
    }
    void RunPendingFill() const;
    mutable std::function<void(Texture2D&)> pending_;
    TextureFormat format_;
    bool mips_;
    std::vector<uint8_t> bytes_;
    std::vector<float> floats_;
    uint64_t version_ = 1;
};

class Cubemap final : public Texture {
public:
    /// Faces in GL order: +x, -x, +y, -y, +z, -z; each size x size RGBA32.
    explicit Cubemap(int size);
    TextureDimension dimension() const override { return TextureDimension::Cube; }
    void SetPixel(int face, int x, int y, const ColorRGBA& c);
    ColorRGBA GetPixel(int face, int x, int y) const;
    void Apply() { ++version_; }
    uint32_t NativeHandle() const override;

private:
    std::vector<uint8_t> bytes_; // 6 faces, RGBA8
    uint64_t version_ = 1;
};

enum class RenderTextureFormat {
    Default,        // RGBA8
    DefaultHDR,     // RGBA16F
    ARGBHalf,       // RGBA16F
    RGB111110Float, // packed 11/11/10 float, no alpha
    R8,
    RHalf,
    RGHalf,
    RFloat,
    Depth, // depth only: the texture is the depth buffer
};

struct RenderTextureDescriptor {
    int width = 0, height = 0;
    RenderTextureFormat colorFormat = RenderTextureFormat::Default;
    int depthBufferBits = 0; // 0, 16, 24 or 32
    int msaaSamples = 1;     // kept for the record; targets are single-sampled
    bool useMipMap = false;
    bool sRGB = false;
    bool operator==(const RenderTextureDescriptor&) const = default;
};

class RenderTexture final : public Texture {
public:
    explicit RenderTexture(const RenderTextureDescriptor& desc);
    RenderTexture(int w, int h, int depthBits, RenderTextureFormat format = RenderTextureFormat::Default);
    ~RenderTexture() override;

    const RenderTextureDescriptor& descriptor() const { return desc_; }
    RenderTextureFormat format() const { return desc_.colorFormat; }
    int depth() const { return desc_.depthBufferBits; }
    bool isDepthOnly() const { return desc_.colorFormat == RenderTextureFormat::Depth; }

    /// Creates the GPU objects now (normally done on first use); false without a device.
    bool Create();
    /// Frees the GPU objects; the next use creates them again.
    void Release();
    bool IsCreated() const;

    /// Reads the colour back, bottom row first, RGBA8 (float formats clamped to 0..1). Empty
    /// without a device. Depth-only textures give their depth as grey.
    std::vector<uint8_t> ReadPixels() const;
    /// Reads the colour as floats, 4 per pixel, bottom row first.
    std::vector<float> ReadPixelsFloat() const;
    /// Reads the depth buffer (0 near .. 1 far), bottom row first; empty when there is none.
    std::vector<float> ReadDepth() const;
    /// Writes the colour as a PNG (top row first, as image viewers expect).
    bool WritePNG(const std::string& path) const;

    /// A pooled texture matching the descriptor; hand it back with ReleaseTemporary.
    static std::shared_ptr<RenderTexture> GetTemporary(const RenderTextureDescriptor& desc);
    static std::shared_ptr<RenderTexture>
    GetTemporary(int w, int h, int depthBits = 0, RenderTextureFormat format = RenderTextureFormat::Default);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt);
    /// Drops every pooled texture that is not in use.
    static void ClearTemporaryPool();
    static int temporaryPoolSize();

    uint32_t NativeHandle() const override; // the colour (or depth-only) texture
    uint32_t NativeDepthHandle() const;     // the depth texture, 0 when none
    uint32_t NativeFramebuffer() const;

private:
    void EnsureCreated() const;
    RenderTextureDescriptor desc_;
    mutable uint32_t depthGl_ = 0;
    mutable uint32_t fbo_ = 0;
};

/// Writes RGBA8 pixels given bottom row first (as GL reads them) as a PNG, top row first.
bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

} // namespace Skerrow
