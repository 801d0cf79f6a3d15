/*
 * Pixels for 2D textures and cubemaps live in CPU memory and are copied to OpenGL lazily, when a
 * native handle is asked for and the version differs from the one last uploaded. Render targets go
 * the other way: their GL objects are made on first use, and pixels are read back on request. Each
 * object remembers the device generation its GL names belong to, so names from a lost device are
 * dropped rather than deleted. Without a device, handles are 0 and readbacks are empty. A pool at
 * the end recycles temporary render targets by descriptor.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <stb_image.h>

#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"
#include "platform/render/GLInternal.h"

namespace Skerrow {

namespace {

// Clamps to 0..1 and rounds to nearest, so 0.5 gives 127.5 and then 128, while 2.0 gives 255.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(Math::Clamp01(v) * 255.0f));
}

// Maps any texel index into 0..n-1; n must be positive.
int WrapIndex(int i, int n, TextureWrapMode mode) {
    switch (mode) {
    case TextureWrapMode::Clamp:
        return std::clamp(i, 0, n - 1);
    case TextureWrapMode::Mirror: {
        const int period = 2 * n;
        // C++ % keeps the sign of the dividend, hence the second addition and modulo. With n = 4
        // the period is 8: index 4 gives m = 4 and returns 3, and index -1 gives m = 7 and returns
        // 0, so the edge texel appears twice.
        int m = ((i % period) + period) % period;
        return m < n ? m : period - 1 - m;
    }
    case TextureWrapMode::Repeat:
        break;
    }
    // With n = 4, index -1 becomes 3 and index 4 becomes 0.
    return ((i % n) + n) % n;
}

// Accepts 1 to 16384 on each side. Later code relies on this when it casts sizes to size_t and
// divides by them.
void CheckSize(int w, int h) {
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        throw TextureError("Texture size " + std::to_string(w) + "x" + std::to_string(h) +
                           " is out of range");
}

} // namespace

// ---- Texture --------------------------------------------------------------------------------------

Texture::~Texture() {
    DeleteNative();
}

void Texture::ApplySampler(uint32_t tex, bool hasMips) const {
    // The test looks at the sampler version, not at tex, so code that drops or replaces gl_ must
    // also zero appliedSampler_ or the new texture would miss its filter and wrap settings.
    if (appliedSampler_ == samplerVersion_) return;
    gl::SetSampler(tex, filter_, wrap_, hasMips);
    appliedSampler_ = samplerVersion_;
}

void Texture::DeleteNative() const {
    // A GL name means something only on the device that created it; after a device change the same
    // number may belong to another texture, so it is merely forgotten.
    if (gl_ && gl::Alive(glGeneration_)) glDeleteTextures(1, &gl_);
    // Clearing the name makes a second call harmless, which happens when a render texture is
    // destroyed: Release calls this first, then the base destructor does.
    gl_ = 0;
    uploaded_ = 0;
    appliedSampler_ = 0;
}

// ---- Texture2D ------------------------------------------------------------------------------------

Texture2D::Texture2D(int w, int h, TextureFormat format, bool mipChain, bool linear)
    : Texture((CheckSize(w, h), w), h), format_(format), mips_(mipChain) {
    (void)linear;
    // Counts elements, not bytes: a 4x4 texture with four channels needs 64. Only one of the two
    // arrays is filled, chosen by IsFloat.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(Channels());
    if (IsFloat())
        floats_.assign(n, 0.0f);
    else
        bytes_.assign(n, 0);
}

// The pixel memory is allocated and zeroed now; only the work of filling it waits until pixels or
// a native handle are first needed.
std::shared_ptr<Texture2D> Texture2D::Deferred(int w, int h, TextureFormat format, bool mipChain,
                                               std::function<void(Texture2D&)> fill) {
    auto t = std::make_shared<Texture2D>(w, h, format, mipChain);
    t->pending_ = std::move(fill);
    return t;
}

// Requires a stored fill, since calling an empty std::function throws std::bad_function_call.
void Texture2D::RunPendingFill() const {
    // Taken out first: the fill writes pixels through the calls that would run it again.
    const auto fill = std::exchange(pending_, nullptr);
    auto& self = const_cast<Texture2D&>(*this); // textures are never made const (see Deferred)
    fill(self);
    // Raises the version so that the filled pixels get uploaded. The Fill inside Apply finds
    // pending_ already empty.
    self.Apply();
}

int Texture2D::Channels() const {
    return format_ == TextureFormat::R8 || format_ == TextureFormat::RFloat ? 1 : 4;
}

// Writes outside the texture are ignored, unlike reads, which wrap. The version does not change
// here, so call Apply after a batch of writes to have it uploaded.
void Texture2D::SetPixel(int x, int y, const ColorRGBA& c) {
    // Runs before the write, because a fill running later would overwrite this pixel.
    Fill();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Rows are packed without padding: x = 3, y = 2 in a texture 8 wide with four channels starts
    // at (2 * 8 + 3) * 4 = 76. A one-channel texture keeps just the red value.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
                     static_cast<size_t>(Channels());
    const float v[4] = {c.r, c.g, c.b, c.a};
    for (int k = 0; k < Channels(); ++k) {
        if (IsFloat())
            floats_[i + static_cast<size_t>(k)] = v[k];
        else
            bytes_[i + static_cast<size_t>(k)] = ToByte(v[k]);
    }
}

ColorRGBA Texture2D::GetPixel(int x, int y) const {
    Fill();
    // Coordinates outside the texture follow the wrap mode, which GetPixelBilinear relies on at
    // the edges.
    x = WrapIndex(x, width_, wrap_);
    y = WrapIndex(y, height_, wrap_);
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
                     static_cast<size_t>(Channels());
    float v[4] = {0, 0, 0, 1};
    for (int k = 0; k < Channels(); ++k)
        v[k] = IsFloat() ? floats_[i + static_cast<size_t>(k)] : bytes_[i + static_cast<size_t>(k)] / 255.0f;
    // One-channel textures read back as opaque grey, not as red alone.
    if (Channels() == 1) return {v[0], v[0], v[0], 1.0f};
    return {v[0], v[1], v[2], v[3]};
}

ColorRGBA Texture2D::GetPixelBilinear(float u, float v) const {
    // Texel centres lie at half positions, hence the -0.5. At width 4, u = 0.5 gives 1.5, an even
    // mix of columns 1 and 2.
    const float fx = u * static_cast<float>(width_) - 0.5f, fy = v * static_cast<float>(height_) - 0.5f;
    // Floor rather than a plain cast, because the position can be negative: u = 0 gives -0.5, so
    // the left column is -1 with weight 0.5 and GetPixel wraps it.
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const float tx = fx - x0f, ty = fy - y0f;
    const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
    const ColorRGBA a = ColorRGBA::Lerp(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
    const ColorRGBA b = ColorRGBA::Lerp(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
    return ColorRGBA::Lerp(a, b, ty);
}

void Texture2D::SetPixels(std::span<const ColorRGBA> colors) {
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    // Checked before the first write, so a wrong count leaves the pixels untouched.
    if (colors.size() != n)
        throw TextureError("SetPixels: " + std::to_string(colors.size()) + " colours for a " +
                           std::to_string(width_) + "x" + std::to_string(height_) + " texture");
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            SetPixel(x, y,
                     colors[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)]);
}

std::vector<ColorRGBA> Texture2D::GetPixels() const {
    std::vector<ColorRGBA> out;
    out.reserve(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            out.push_back(GetPixel(x, y));
    return out;
}

// This is what makes NativeHandle upload again; nothing is sent to the device here.
void Texture2D::Apply(bool updateMipmaps) {
    (void)updateMipmaps;
    Fill();
    ++version_;
}

std::shared_ptr<Texture2D> Texture2D::LoadPNG(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // This is a global stb_image setting and stays on for later loads elsewhere in the program.
    stbi_set_flip_vertically_on_load(1); // bottom row first, like our pixels
    // The final 4 forces four channels whatever the file holds, so the decoded size matches the
    // RGBA32 storage copied below; n receives the file's own count.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px)
        throw TextureError("Cannot read texture '" + path +
                           "': " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown error"));
    auto t = std::make_shared<Texture2D>(w, h, TextureFormat::RGBA32, false);
    std::memcpy(t->bytes_.data(), px, t->bytes_.size());
    stbi_image_free(px);
    t->name = path;
    return t;
}

bool Texture2D::WritePNG(const std::string& path) const {
    Fill();
    // Float pixels live in floats_, so bytes_ has nothing to write for them.
    if (IsFloat()) {
        Log::Error("WritePNG: '" + name + "' is a float texture");
        return false;
    }
    std::string error;
    const bool ok = WritePngAtomically(path, width_, height_, Channels(), bytes_.data(), true, &error);
    if (!ok) Log::Error("Cannot write " + error);
    return ok;
}

// Must run with the GL context current. Creation, upload and sampler setup each happen only when
// their state is out of date, so repeated calls are cheap.
uint32_t Texture2D::NativeHandle() const {
    if (!gl::Alive(gl::Generation())) return 0;
    // Comes after the device test, so a headless run does not pay for the fill here, and before
    // the version test, because the fill raises the version.
    Fill();
    // The old names died with their device. Zeroing all three fields leads to a new texture, a
    // full upload and a fresh sampler setup below.
    if (glGeneration_ != gl::Generation()) {
        gl_ = 0;
        uploaded_ = 0;
        appliedSampler_ = 0;
        glGeneration_ = gl::Generation();
    }
    const gl::Format f = gl::TextureFormatGL(format_);
    if (!gl_) {
        // A full chain down to 1x1: 256x64 gives 1 + 8 = 9 levels, and a longest side of 300 also
        // gives 9.
        const int levels = mips_ ? 1 + static_cast<int>(std::floor(std::log2(std::max(width_, height_)))) : 1;
        glCreateTextures(GL_TEXTURE_2D, 1, &gl_);
        // This storage is immutable: its size, format and level count cannot change for the life
        // of the GL texture.
        glTextureStorage2D(gl_, levels, f.internal, width_, height_);
    }
    if (uploaded_ != version_) {
        // Rows are tightly packed. With GL's default alignment of 4, a one-channel row 3 pixels
        // wide would be read as 4 bytes and the image would skew.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const void* data = IsFloat() ? static_cast<const void*>(floats_.data()) : bytes_.data();
        glTextureSubImage2D(gl_, 0, 0, 0, width_, height_, f.format, IsFloat() ? GL_FLOAT : GL_UNSIGNED_BYTE,
                            data);
        // The upload replaces level 0 only, so the smaller levels must be rebuilt from it each
        // time.
        if (mips_) glGenerateTextureMipmap(gl_);
        uploaded_ = version_;
    }
    ApplySampler(gl_, mips_);
    return gl_;
}

// ---- Cubemap --------------------------------------------------------------------------------------

Cubemap::Cubemap(int size) : Texture((CheckSize(size, size), size), size) {
    // Six faces of four bytes per pixel in one block, one face after another; size 16 takes 6144
    // bytes.
    bytes_.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4 * 6, 0);
    wrap_ = TextureWrapMode::Clamp;
}

void Cubemap::SetPixel(int face, int x, int y, const ColorRGBA& c) {
    if (face < 0 || face > 5 || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Faces stack like extra rows: at size 4, face 2, y = 1, x = 3 starts at ((2 * 4 + 1) * 4 + 3)
    // * 4 = 156. GetPixel and the upload depend on the same layout.
    const size_t i = ((static_cast<size_t>(face) * static_cast<size_t>(height_) + static_cast<size_t>(y)) *
                          static_cast<size_t>(width_) +
                      static_cast<size_t>(x)) *
                     4;
    bytes_[i] = ToByte(c.r);
    bytes_[i + 1] = ToByte(c.g);
    bytes_[i + 2] = ToByte(c.b);
    bytes_[i + 3] = ToByte(c.a);
}

ColorRGBA Cubemap::GetPixel(int face, int x, int y) const {
    // Unlike Texture2D::GetPixel, nothing wraps here; an outside position gives the clear colour.
    if (face < 0 || face > 5 || x < 0 || y < 0 || x >= width_ || y >= height_) return ColorRGBA::Clear();
    const size_t i = ((static_cast<size_t>(face) * static_cast<size_t>(height_) + static_cast<size_t>(y)) *
                          static_cast<size_t>(width_) +
                      static_cast<size_t>(x)) *
                     4;
    return ColorRGBA::FromBytes(bytes_[i], bytes_[i + 1], bytes_[i + 2], bytes_[i + 3]);
}

uint32_t Cubemap::NativeHandle() const {
    if (!gl::Alive(gl::Generation())) return 0;
    if (glGeneration_ != gl::Generation()) {
        gl_ = 0;
        uploaded_ = 0;
        appliedSampler_ = 0;
        glGeneration_ = gl::Generation();
    }
    if (!gl_) {
        glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &gl_);
        glTextureStorage2D(gl_, 1, GL_RGBA8, width_, height_);
    }
    if (uploaded_ != version_) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // GL treats the faces of a cubemap as layers 0 to 5 in this call, so the whole block goes
        // up at once, with face numbers in GL's order: +X, -X, +Y, -Y, +Z, -Z.
        glTextureSubImage3D(gl_, 0, 0, 0, 0, width_, height_, 6, GL_RGBA, GL_UNSIGNED_BYTE, bytes_.data());
        uploaded_ = version_;
    }
    ApplySampler(gl_, false);
    return gl_;
}

// ---- RenderTexture --------------------------------------------------------------------------------

RenderTexture::RenderTexture(const RenderTextureDescriptor& desc)
    : Texture((CheckSize(desc.width, desc.height), desc.width), desc.height), desc_(desc) {
    wrap_ = TextureWrapMode::Clamp;
}

RenderTexture::RenderTexture(int w, int h, int depthBits, RenderTextureFormat format)
    : RenderTexture(RenderTextureDescriptor{w, h, format, depthBits}) {}

RenderTexture::~RenderTexture() {
    Release();
}

// Returns false when there is no device.
bool RenderTexture::Create() {
    EnsureCreated();
    return IsCreated();
}

// The contents are lost, but the object stays usable: the next handle request builds everything
// again.
void RenderTexture::Release() {
    if (gl::Alive(glGeneration_)) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (depthGl_) glDeleteTextures(1, &depthGl_);
    }
    fbo_ = depthGl_ = 0;
    DeleteNative();
}

bool RenderTexture::IsCreated() const {
    return fbo_ != 0 && gl::Alive(glGeneration_);
}

void RenderTexture::EnsureCreated() const {
    if (!gl::Alive(gl::Generation())) return;
    // Both tests matter: the generation catches a replaced device, and fbo_ catches a texture that
    // was released or never created.
    if (glGeneration_ == gl::Generation() && fbo_) return;
    // Names of an older device are gone with it.
    gl_ = depthGl_ = fbo_ = 0;
    uploaded_ = 0;
    appliedSampler_ = 0;
    glGeneration_ = gl::Generation();
    glCreateFramebuffers(1, &fbo_);
    // For a depth-only target the main texture gl_ is itself the depth attachment, so shaders can
    // sample it through NativeHandle. Zero depth bits fall back to 24.
    if (isDepthOnly()) {
        glCreateTextures(GL_TEXTURE_2D, 1, &gl_);
        glTextureStorage2D(gl_, 1, gl::DepthFormat(desc_.depthBufferBits > 0 ? desc_.depthBufferBits : 24),
                           width_, height_);
        glNamedFramebufferTexture(fbo_, GL_DEPTH_ATTACHMENT, gl_, 0);
        // There is no colour attachment, so drawing and reading of colour are switched off.
        glNamedFramebufferDrawBuffer(fbo_, GL_NONE);
        glNamedFramebufferReadBuffer(fbo_, GL_NONE);
    } else {
        const gl::Format f = gl::ColorFormat(desc_.colorFormat);
        const int levels =
            desc_.useMipMap ? 1 + static_cast<int>(std::floor(std::log2(std::max(width_, height_)))) : 1;
        glCreateTextures(GL_TEXTURE_2D, 1, &gl_);
        glTextureStorage2D(gl_, levels, f.internal, width_, height_);
        // Rendering goes to level 0; any further levels are allocated but not filled here.
        glNamedFramebufferTexture(fbo_, GL_COLOR_ATTACHMENT0, gl_, 0);
        if (desc_.depthBufferBits > 0) {
            glCreateTextures(GL_TEXTURE_2D, 1, &depthGl_);
            glTextureStorage2D(depthGl_, 1, gl::DepthFormat(desc_.depthBufferBits), width_, height_);
            // Set directly, since ApplySampler keeps track of gl_ alone.
            gl::SetSampler(depthGl_, FilterMode::Point, TextureWrapMode::Clamp, false);
            glNamedFramebufferTexture(fbo_, GL_DEPTH_ATTACHMENT, depthGl_, 0);
        }
    }
    const GLenum status = glCheckNamedFramebufferStatus(fbo_, GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("Render texture '" + name + "' (" + std::to_string(width_) + "x" +
                   std::to_string(height_) + ") is incomplete: status 0x" + std::to_string(status));
}

uint32_t RenderTexture::NativeHandle() const {
    EnsureCreated();
    if (!gl_) return 0;
    ApplySampler(gl_, desc_.useMipMap);
    return gl_;
}

uint32_t RenderTexture::NativeDepthHandle() const {
    EnsureCreated();
    // Gives 0 for a colour target without a depth buffer, and when there is no device.
    return isDepthOnly() ? gl_ : depthGl_;
}

uint32_t RenderTexture::NativeFramebuffer() const {
    EnsureCreated();
    return fbo_;
}

// Returns one float per pixel, bottom row first, or an empty vector without a device or a depth
// buffer. Reading into client memory makes the CPU wait for pending drawing.
std::vector<float> RenderTexture::ReadDepth() const {
    const uint32_t fbo = NativeFramebuffer();
    if (!fbo || (!isDepthOnly() && desc_.depthBufferBits <= 0)) return {};
    std::vector<float> out(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The binding is not restored afterwards, here or in ReadPixelsFloat, so later reads must bind
    // their own framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadPixels(0, 0, width_, height_, GL_DEPTH_COMPONENT, GL_FLOAT, out.data());
    return out;
}

std::vector<float> RenderTexture::ReadPixelsFloat() const {
    const uint32_t fbo = NativeFramebuffer();
    if (!fbo) return {};
    std::vector<float> out(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    // Depth is spread over red, green and blue with alpha 1, so callers get four floats per pixel
    // for either kind of target.
    if (isDepthOnly()) {
        const auto d = ReadDepth();
        for (size_t i = 0; i < d.size(); ++i)
            out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = d[i], out[i * 4 + 3] = 1;
        return out;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, out.data());
    return out;
}

std::vector<uint8_t> RenderTexture::ReadPixels() const {
    const auto f = ReadPixelsFloat();
    std::vector<uint8_t> out(f.size());
    for (size_t i = 0; i < f.size(); ++i)
        out[i] = ToByte(f[i]);
    return out;
}

bool RenderTexture::WritePNG(const std::string& path) const {
    const auto px = ReadPixels();
    // The size is at least 1x1, so an empty result means the readback itself failed.
    if (px.empty()) {
        Log::Error("WritePNG: render texture '" + name + "' has no pixels (no graphics device)");
        return false;
    }
    std::string error;
    const bool ok = WritePngAtomically(path, width_, height_, 4, px.data(), true, &error);
    if (!ok) Log::Error("Cannot write " + error);
    return ok;
}

bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // The sign tests come first so the casts do not see a negative size. A 2x2 image needs 16
    // bytes; a longer buffer is accepted.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        Log::Error("Cannot write '" + path + "': no pixels");
        return false;
    }
    std::string error;
    const bool ok = WritePngAtomically(path, width, height, 4, rgba.data(), true, &error);
    if (!ok) Log::Error("Cannot write " + error);
    return ok;
}

// ---- temporary pool ---------------------------------------------------------------------------------

namespace {
// The pool shares ownership with the borrower, so dropping the borrowed pointer does not return
// the target; inUse clears only through ReleaseTemporary.
struct PoolEntry {
    std::shared_ptr<RenderTexture> rt;
    bool inUse = false;
    int idleFrames = 0;
};
std::vector<PoolEntry>& Pool() {
    static std::vector<PoolEntry> pool;
    return pool;
}
} // namespace

// Hands out the first free target with an equal descriptor, or adds a new one. A reused target
// keeps its old pixels, name and sampler settings, so clear it or draw over it fully.
std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(const RenderTextureDescriptor& desc) {
    for (PoolEntry& e : Pool())
        if (!e.inUse && e.rt->descriptor() == desc) {
            e.inUse = true;
            e.idleFrames = 0;
            return e.rt;
        }
    auto rt = std::make_shared<RenderTexture>(desc);
    rt->name = "TempBuffer " + std::to_string(Pool().size());
    Pool().push_back({rt, true, 0});
    return rt;
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int w, int h, int depthBits,
                                                           RenderTextureFormat format) {
    return GetTemporary(RenderTextureDescriptor{w, h, format, depthBits});
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt) {
    // Matched by identity; a texture that did not come from the pool, or a null pointer, changes
    // nothing.
    for (PoolEntry& e : Pool())
        if (e.rt == rt) e.inUse = false;
}

void RenderTexture::ClearTemporaryPool() {
    // Targets on loan stay in the pool. A removed one is destroyed once nobody else holds a
    // pointer to it.
    std::erase_if(Pool(), [](const PoolEntry& e) { return !e.inUse; });
}

// Counts targets on loan as well as free ones.
int RenderTexture::temporaryPoolSize() {
    return static_cast<int>(Pool().size());
}

} // namespace Skerrow
