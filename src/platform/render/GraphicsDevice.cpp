// GraphicsDevice: SDL window + GL 4.5 core context through epoxy, and the small GL helpers the
// other render files share (GLInternal.h).
#include "platform/render/GLInternal.h"
// SDL after epoxy; never SDL_opengl.h.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/Log.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderSettings.h"

namespace Skerrow {

// Shrinks by one common factor, so the shape survives: 2560x1440 on 1280x800 bounds gives k =
// min(0.5, 0.556) = 0.5 and becomes 1280x720. A size that already fits is not enlarged. Zero or
// negative input on either side leaves the size untouched.
void FitWindowToDisplay(int& width, int& height, int boundsW, int boundsH) {
    constexpr int kMinW = 320, kMinH = 180;
    if (boundsW <= 0 || boundsH <= 0 || width <= 0 || height <= 0) return;
    if (width > boundsW || height > boundsH) {
        const double k = std::min(double(boundsW) / width, double(boundsH) / height);
        width = int(width * k);
        height = int(height * k);
    }
    // The minimum is applied last and to each side on its own, so it wins over both the aspect
    // ratio and the bounds: 3200x200 on 1600x900 shrinks to 1600x100, then ends as 1600x180.
    width = std::max(width, kMinW);
    height = std::max(height, kMinH);
}

namespace {
// A stored size from a bigger monitor must not open a window hanging off a small screen. The
// offscreen driver's made-up display is no screen, so its windows keep the size asked for.
void FitToUsableDisplay(int& w, int& h) {
    // The driver name is null while SDL video is not initialised; the size then stays as asked. It
    // also stays when the bounds query fails. The bounds are those of display 0, less the areas
    // the desktop reserves.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0) return;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) FitWindowToDisplay(w, h, usable.w, usable.h);
}

// Non-owning: the caller of Create() holds the device, and the destructor takes it out of here
// again.
GraphicsDevice* g_current = nullptr;
uint64_t g_generation = 0;  // generation of the current device
// Only ever counts up, so no two devices share a number and a GL name tagged with an older
// generation cannot pass Alive() under a newer device. 0 is left to mean "no device".
uint64_t g_generations = 0; // how many devices were ever created

// The framebuffer that stands in for the window's back buffer when rendering offscreen. There is a
// single one, shared by the whole module, which is why its users check g_current before rebuilding
// or deleting it.
struct OffscreenScreen {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
};
OffscreenScreen g_screen;

// Needs the GL context that made the names to be current. Resetting the struct to zeros makes a
// second call do nothing.
void DestroyOffscreenScreen() {
    if (g_screen.fbo) glDeleteFramebuffers(1, &g_screen.fbo);
    if (g_screen.color) glDeleteTextures(1, &g_screen.color);
    if (g_screen.depth) glDeleteTextures(1, &g_screen.depth);
    g_screen = {};
}

// Texture storage made with glTextureStorage2D cannot change size, so a resize has to delete and
// rebuild everything. The framebuffer name may differ afterwards; ask ScreenFramebuffer() for it
// rather than keeping a copy.
void CreateOffscreenScreen(int w, int h) {
    DestroyOffscreenScreen();
    g_screen.w = w;
    g_screen.h = h;
    glCreateTextures(GL_TEXTURE_2D, 1, &g_screen.color);
    glTextureStorage2D(g_screen.color, 1, GL_RGBA8, w, h);
    glCreateTextures(GL_TEXTURE_2D, 1, &g_screen.depth);
    glTextureStorage2D(g_screen.depth, 1, GL_DEPTH24_STENCIL8, w, h);
    glCreateFramebuffers(1, &g_screen.fbo);
    glNamedFramebufferTexture(g_screen.fbo, GL_COLOR_ATTACHMENT0, g_screen.color, 0);
    glNamedFramebufferTexture(g_screen.fbo, GL_DEPTH_STENCIL_ATTACHMENT, g_screen.depth, 0);
}

void GLAPIENTRY DebugCallback(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei,
                              const GLchar* message, const void*) {
    // Compile errors are reported by the shader code itself, with file names.
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION || source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    // Only messages typed as errors go to the error log; performance, portability, deprecation and
    // the other types become warnings.
    std::string text = std::string("GL: ") + message;
    if (type == GL_DEBUG_TYPE_ERROR)
        Log::Error(text);
    else
        Log::Warning(text);
}

// A variable that is set but empty counts as not set.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

} // namespace

std::string HeadlessHint() {
    return "To run without a display: 'skerrow --headless' plays a race with no window; "
           "'SDL_VIDEODRIVER=offscreen skerrow --screenshot out.png' renders offscreen with software GL; "
           "or start a virtual display ('xvfb-run -a skerrow', or 'Xvfb :99 &' and DISPLAY=:99).";
}

// Brings up SDL video, then the window, then the context, and registers the device as current only
// once all of them work. Each failure on the way throws DeviceError, so the result is never null
// and a failed attempt leaves the current device as it was.
std::unique_ptr<GraphicsDevice> GraphicsDevice::Create(const DeviceConfig& config) {
    if (config.width <= 0 || config.height <= 0 || config.width > 16384 || config.height > 16384)
        throw DeviceError("Invalid window size " + std::to_string(config.width) + "x" +
                          std::to_string(config.height));
    // A driver named by the user switches off two things below: the automatic choice of the
    // offscreen driver, and the refusal to open a visible window on an invisible one. The dummy
    // driver is refused either way, as it has no OpenGL.
    const bool explicitDriver = EnvSet("SDL_VIDEODRIVER");
    // Offscreen with no display at hand: go straight to the offscreen driver (EGL), which saves
    // SDL's probing of X11 and Wayland.
    if (config.offscreen && !explicitDriver && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");

    std::unique_ptr<GraphicsDevice> dev(new GraphicsDevice());
    dev->config_ = config;
    // Video that was already running belongs to someone else: ownsSdlVideo_ is then not set here,
    // and neither the error paths nor the destructor shut it down.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw DeviceError(std::string("No display could be opened (") + SDL_GetError() + "). " +
                              HeadlessHint());
        dev->ownsSdlVideo_ = true;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    dev->info_.videoDriver = driver ? driver : "";
    const bool driverIsOffscreen = dev->info_.videoDriver == "offscreen" || dev->info_.videoDriver == "dummy";
    if (!config.offscreen && driverIsOffscreen && !explicitDriver) {
        // SDL fell back to an invisible driver because there is no display: say so instead of
        // running a game nobody can see.
        if (dev->ownsSdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Throwing also destroys dev, and its destructor quits the video subsystem while this flag
        // is set. Clearing it keeps the subsystem from being quit twice.
        dev->ownsSdlVideo_ = false;
        throw DeviceError("No display found (DISPLAY is not set). " + HeadlessHint());
    }
    if (dev->info_.videoDriver == "dummy") {
        if (dev->ownsSdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        dev->ownsSdlVideo_ = false;
        throw DeviceError("SDL's dummy video driver cannot render OpenGL; use SDL_VIDEODRIVER=offscreen. " +
                          HeadlessHint());
    }

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both. The reset drops whatever an earlier window asked for.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    if (config.debug) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (config.offscreen)
        flags |= SDL_WINDOW_HIDDEN;
    else {
        if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // Offscreen the real surface is our own framebuffer, so the window itself can stay small.
    int winW = config.offscreen ? 64 : config.width, winH = config.offscreen ? 64 : config.height;
    // A fullscreen-desktop window takes the size of the desktop, so only a plain window needs
    // fitting.
    if (!config.offscreen && !config.fullscreen) FitToUsableDisplay(winW, winH);
    SDL_Window* win = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       winW, winH, flags);
    // Undoes the window and SDL video, then throws, so code after a call to it does not run. It
    // knows nothing of the context: a caller that has one must delete it first. The message is
    // built before the call, so SDL_GetError() is read before the cleanup can overwrite it.
    auto fail = [&](const std::string& what) {
        if (win) SDL_DestroyWindow(win);
        if (dev->ownsSdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        dev->ownsSdlVideo_ = false;
        throw DeviceError(what);
    };
    if (!win) fail(std::string("Could not open a window (") + SDL_GetError() + "). " + HeadlessHint());
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx)
        fail(std::string("No OpenGL 4.5 core context is available (") + SDL_GetError() +
             "). Skerrow needs OpenGL 4.5; Mesa's llvmpipe software renderer provides it.");
    if (SDL_GL_MakeCurrent(win, ctx) != 0) {
        SDL_GL_DeleteContext(ctx);
        fail(std::string("Could not make the OpenGL context current: ") + SDL_GetError());
    }
    // Needs a current context, hence its place after SDL_GL_MakeCurrent. The version comes as
    // major * 10 + minor: 4.5 is 45, and 3.3 is 33, which is refused and reported as "3.3". OpenGL
    // ES is refused whatever its number.
    const int version = epoxy_gl_version();
    if (version < 45 || epoxy_is_desktop_gl() == 0) {
        SDL_GL_DeleteContext(ctx);
        fail("The OpenGL context is version " + std::to_string(version / 10) + "." +
             std::to_string(version % 10) + "; Skerrow needs OpenGL 4.5 core.");
    }
    // From here on the destructor releases the window and the context; fail() must not be used
    // past this point, or the window would be destroyed twice.
    dev->window_ = win;
    dev->context_ = ctx;
    dev->info_.major = version / 10;
    dev->info_.minor = version % 10;
    // glGetString returns null on an error, and a std::string cannot be built from null.
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return std::string(s ? reinterpret_cast<const char*>(s) : "");
    };
    dev->info_.vendor = str(GL_VENDOR);
    dev->info_.renderer = str(GL_RENDERER);
    dev->info_.version = str(GL_VERSION);
    dev->info_.glslVersion = str(GL_SHADING_LANGUAGE_VERSION);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &dev->info_.maxTextureSize);
    glGetIntegerv(GL_MAX_SAMPLES, &dev->info_.maxSamples);

    if (config.debug) {
        // Synchronous output runs the callback inside the GL call that caused the message, so a
        // breakpoint in DebugCallback shows the culprit on the stack.
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(DebugCallback, nullptr);
    }
    // Depth 0..1 in clip space, origin bottom-left: matches the projection the cameras produce.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // What shaders read for streams a mesh lacks: up normals, white colours, +x tangents.
    glVertexAttrib4f(1, 0, 1, 0, 0);
    // These are context state, not mesh data: a vertex shader reads them when the array for that
    // attribute is disabled. The indices 1, 3 and 4 must therefore match the normal, colour and
    // tangent locations in the shaders. The tangent's w of 1 is its handedness sign.
    glVertexAttrib4f(3, 1, 1, 1, 1);
    glVertexAttrib4f(4, 1, 0, 0, 1);

    dev->previous_ = g_current;
    g_current = dev.get();
    // Incremented before use, so the first device gets generation 1 and never the reserved 0.
    g_generation = ++g_generations;
    dev->fullscreen_ = config.fullscreen && !config.offscreen;
    dev->SetVSync(config.vsync);
    if (config.offscreen) {
        // The size must be stored before Screen::SetSize below, because width() and height()
        // return these fields when offscreen.
        dev->offscreenW_ = config.width;
        dev->offscreenH_ = config.height;
        CreateOffscreenScreen(config.width, config.height);
    }
    Screen::SetSize(dev->width(), dev->height());
    Log::Info("Graphics: " + dev->info_.renderer + ", " + dev->info_.version + " (" + dev->info_.videoDriver +
              (config.offscreen ? ", offscreen)" : ")"));
    return dev;
}

GraphicsDevice::~GraphicsDevice() {
    if (g_current == this) {
        if (config_.offscreen) DestroyOffscreenScreen();
        g_current = previous_;
        g_generation = 0;
    }
    // Teardown runs against the order of creation: the offscreen framebuffer goes while its
    // context still exists, then the context, then its window, and SDL video last.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    if (ownsSdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

GraphicsDevice* GraphicsDevice::Current() {
    return g_current;
}
uint64_t GraphicsDevice::Generation() {
    return g_current ? g_generation : 0;
}

// Offscreen this is the framebuffer's size, not that of the small hidden window. Otherwise SDL is
// asked on each call, in pixels, so a window the user has just resized reports its new size.
int GraphicsDevice::width() const {
    if (config_.offscreen) return offscreenW_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    return w;
}

int GraphicsDevice::height() const {
    if (config_.offscreen) return offscreenH_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    return h;
}

// Offscreen, a new size takes effect at once and discards the old picture, while an unchanged size
// keeps it. A window is only asked to change, after fitting to the display, so it may end up
// smaller than w x h; width() and height() tell the real size.
void GraphicsDevice::Resize(int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (config_.offscreen) {
        if (w == offscreenW_ && h == offscreenH_) return;
        offscreenW_ = w;
        offscreenH_ = h;
        if (g_current == this) CreateOffscreenScreen(w, h);
        Screen::SetSize(w, h);
        return;
    }
    FitToUsableDisplay(w, h);
    SDL_SetWindowSize(static_cast<SDL_Window*>(window_), w, h);
}

void GraphicsDevice::SetFullscreen(bool on) {
    if (config_.offscreen) return;
    // fullscreen_ changes only when SDL reports success, so a failed switch leaves it describing
    // the mode the window is still in.
    if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) ==
        0)
        fullscreen_ = on;
    else
        Log::Warning(std::string("Fullscreen switch failed: ") + SDL_GetError());
}

void GraphicsDevice::SetVSync(bool on) {
    // Adaptive vsync first when asked for it; fall back to plain.
    if (on) {
        // Interval -1 is adaptive vsync, which swaps at once when a frame has missed the refresh.
        // SDL returns non-zero where the driver lacks it, and interval 1 is tried instead. vsync_
        // records the request, not which interval was taken.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    vsync_ = on;
}

void GraphicsDevice::Present() {
    if (!config_.offscreen) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

void GraphicsDevice::Finish() {
    glFinish();
}

// Returns tightly packed RGBA bytes, bottom row first as GL stores them; 640x360 gives 921600
// bytes. For a window, call it before Present(): the back buffer's content is undefined after a
// swap. The read framebuffer binding and the pack alignment stay changed afterwards.
std::vector<uint8_t> GraphicsDevice::ReadPixels() const {
    const int w = width(), h = height();
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    const GLuint fbo = config_.offscreen ? g_screen.fbo : 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // GL_BACK is valid only for the window's framebuffer; on a framebuffer object it raises a GL
    // error.
    if (fbo == 0) glReadBuffer(GL_BACK);
    // px has no room for row padding. With an alignment of 8, a 3-pixel row would take 16 bytes
    // instead of 12 and the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Waits until one frame budget after the previous call returned its time, and returns the seconds
// between the two. At 50 fps the budget is 20 ms: called 5 ms after last_, it sleeps until 19 ms,
// yields until 20 ms and returns about 0.02. A target of 0 or less only measures. The first call
// has nothing to measure from and returns 0.
float FrameLimiter::Wait(int targetFrameRate) {
    using clock = std::chrono::steady_clock;
    auto now = clock::now();
    if (!started_) {
        started_ = true;
        last_ = now;
        return 0.0f;
    }
    if (targetFrameRate > 0) {
        const auto budget =
            std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / targetFrameRate));
        const auto due = last_ + budget;
        // Sleep most of the wait, spin the last millisecond for a steady cadence.
        if (due - now > std::chrono::milliseconds(2))
            std::this_thread::sleep_until(due - std::chrono::milliseconds(1));
        while (clock::now() < due)
            std::this_thread::yield();
        now = clock::now();
    }
    const float dt = std::chrono::duration<float>(now - last_).count();
    // The next budget counts from the actual time, not from due, so a late frame is not made up
    // for by shorter ones after it.
    last_ = now;
    return dt;
}

// ---- GLInternal helpers ---------------------------------------------------------------------

namespace gl {

// Without the test for 0, a handle that was never given a generation would count as alive whenever
// there is no device, since Generation() is 0 then too.
bool Alive(uint64_t generation) {
    return generation != 0 && generation == GraphicsDevice::Generation();
}
uint64_t Generation() {
    return GraphicsDevice::Generation();
}

// 0 is GL's name for the window's own framebuffer, and also the answer when there is no device.
uint32_t ScreenFramebuffer() {
    GraphicsDevice* d = GraphicsDevice::Current();
    return d && d->offscreen() ? g_screen.fbo : 0;
}

// Gives the sized storage format, then the pixel format and type for transfers. The return after
// the switch catches values outside the enum and treats them as Default.
Format ColorFormat(RenderTextureFormat f) {
    switch (f) {
    case RenderTextureFormat::Default:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case RenderTextureFormat::DefaultHDR:
    case RenderTextureFormat::ARGBHalf:
        return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case RenderTextureFormat::RGB111110Float:
        return {GL_R11F_G11F_B10F, GL_RGB, GL_FLOAT};
    case RenderTextureFormat::R8:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case RenderTextureFormat::RHalf:
        return {GL_R16F, GL_RED, GL_HALF_FLOAT};
    case RenderTextureFormat::RGHalf:
        return {GL_RG16F, GL_RG, GL_HALF_FLOAT};
    case RenderTextureFormat::RFloat:
        return {GL_R32F, GL_RED, GL_FLOAT};
    case RenderTextureFormat::Depth:
        return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT};
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// Rounds up to the next depth format: 0 and 16 give 16 bits, 17 gives 24, and anything above 24
// gives 32-bit float.
GLenum DepthFormat(int bits) {
    if (bits <= 16) return GL_DEPTH_COMPONENT16;
    if (bits <= 24) return GL_DEPTH_COMPONENT24;
    return GL_DEPTH_COMPONENT32F;
}

Format TextureFormatGL(TextureFormat f) {
    switch (f) {
    case TextureFormat::RGBA32:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::R8:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    // The transfer type is GL_FLOAT although storage is half float: pixels uploaded with this
    // triple are read as four 32-bit floats, 16 bytes a texel, and GL converts them. ColorFormat()
    // pairs the same storage with GL_HALF_FLOAT, so the two are not interchangeable.
    case TextureFormat::RGBAHalf:
        return {GL_RGBA16F, GL_RGBA, GL_FLOAT};
    case TextureFormat::RGBAFloat:
        return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case TextureFormat::RFloat:
        return {GL_R32F, GL_RED, GL_FLOAT};
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

void SetSampler(GLuint tex, FilterMode filter, TextureWrapMode wrap, bool hasMips) {
    const GLint w = wrap == TextureWrapMode::Clamp    ? GL_CLAMP_TO_EDGE
                    : wrap == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT
                                                      : GL_REPEAT;
    glTextureParameteri(tex, GL_TEXTURE_WRAP_S, w);
    glTextureParameteri(tex, GL_TEXTURE_WRAP_T, w);
    glTextureParameteri(tex, GL_TEXTURE_WRAP_R, w);
    GLint mag = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    // Without mips the minifying filter must not be a mipmap one, since a texture lacking the
    // levels it asks for can be incomplete and sample as black. With mips, Bilinear takes the
    // nearest level, and any filter other than Point and Bilinear blends two levels.
    GLint min = mag;
    if (hasMips)
        min = filter == FilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
              : filter == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                               : GL_LINEAR_MIPMAP_LINEAR;
    glTextureParameteri(tex, GL_TEXTURE_MIN_FILTER, min);
    glTextureParameteri(tex, GL_TEXTURE_MAG_FILTER, mag);
}

namespace {
// Fallback objects, made on first request and kept for one device generation.
struct Defaults {
    uint64_t generation = 0;
    GLuint tex[5] = {0, 0, 0, 0, 0};
    GLuint cube = 0, shadow = 0, ssbo = 0;
};
Defaults g_defaults;

void RefreshDefaults() {
    if (g_defaults.generation == GraphicsDevice::Generation()) return;
    // The old names are forgotten, not deleted: they belonged to another context, and deleting
    // them here could hit unrelated objects with the same numbers in the current one. Each getter
    // below calls this before it looks at its name.
    g_defaults = {};
    g_defaults.generation = GraphicsDevice::Generation();
}
} // namespace

GLuint DefaultTexture2D(int kind) {
    RefreshDefaults();
    // An unknown kind falls back to white instead of reading outside the table.
    if (kind < 0 || kind > 4) kind = 0;
    // A reference, so glCreateTextures writes the new name straight into the cache.
    GLuint& t = g_defaults.tex[kind];
    if (!t) {
        // 0 white, 1 black, 2 flat normal (0.5, 0.5, 1), 3 grey, 4 neutral (0, 0.5, 0.5, 0.5)
        static const uint8_t colors[5][4] = {{255, 255, 255, 255},
                                             {0, 0, 0, 0},
                                             {128, 128, 255, 255},
                                             {128, 128, 128, 255},
                                             {0, 128, 128, 128}};
        glCreateTextures(GL_TEXTURE_2D, 1, &t);
        glTextureStorage2D(t, 1, GL_RGBA8, 1, 1);
        glTextureSubImage2D(t, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, colors[kind]);
        SetSampler(t, FilterMode::Point, TextureWrapMode::Repeat, false);
    }
    return t;
}

GLuint DefaultCubemap() {
    RefreshDefaults();
    GLuint& t = g_defaults.cube;
    if (!t) {
        static const uint8_t grey[4] = {128, 128, 128, 255};
        glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &t);
        glTextureStorage2D(t, 1, GL_RGBA8, 1, 1);
        // For a cube map the z offset selects the face, so six 1x1 uploads fill it.
        for (int f = 0; f < 6; ++f)
            glTextureSubImage3D(t, 0, 0, 0, f, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    }
    return t;
}

GLuint DefaultShadowMap() {
    RefreshDefaults();
    GLuint& t = g_defaults.shadow;
    if (!t) {
        const float one = 1.0f;
        glCreateTextures(GL_TEXTURE_2D, 1, &t);
        glTextureStorage2D(t, 1, GL_DEPTH_COMPONENT16, 1, 1);
        // Depth 1 is the far end of the range, so with the GL_LEQUAL test below a reference of 0.7
        // passes (0.7 <= 1) and the lookup yields 1, meaning nothing is in shadow.
        glTextureSubImage2D(t, 0, 0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &one);
        // A sampler2DShadow needs compare mode; without it the lookup result is undefined.
        glTextureParameteri(t, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTextureParameteri(t, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        SetSampler(t, FilterMode::Bilinear, TextureWrapMode::Clamp, false);
    }
    return t;
}

GLuint EmptyStorageBuffer() {
    RefreshDefaults();
    GLuint& b = g_defaults.ssbo;
    if (!b) {
        static const uint8_t zeros[256] = {};
        glCreateBuffers(1, &b);
        // Flags of 0 make the buffer immutable to the CPU side: it can be neither mapped nor
        // updated with glNamedBufferSubData, so the 256 zero bytes given here are the only upload
        // it gets.
        glNamedBufferStorage(b, sizeof(zeros), zeros, 0);
    }
    return b;
}

} // namespace gl
} // namespace Skerrow
