// The overlay pass: after all cameras, the registered painters draw into the screen framebuffer
// through one program, one vertex array and one streamed buffer pair.
#include "platform/render/OverlayPass.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/render/GLInternal.h"
#include "platform/render/Overlay.h"
#include "platform/render/Texture.h"

namespace Skerrow::detail {
namespace {

// Maps pixels to clip space and flips y: on an 800 by 600 screen, (0, 0) becomes (-1, 1) and (800,
// 600) becomes (1, -1).
constexpr const char* kVertex = R"(#version 450 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

constexpr const char* kFragment = R"(#version 450 core
in vec2 vUv;
in vec4 vColor;
layout(binding = 0) uniform sampler2D uTexture;
out vec4 outColor;
void main() { outColor = vColor * texture(uTexture, vUv); }
)";

// GL names and buffer sizes, valid only while generation equals gl::Generation(). failed records a
// link failure, so Ensure() does not build the program again every frame within that generation.
struct GlState {
    uint64_t generation = 0;
    GLuint program = 0, vao = 0, vbo = 0, ebo = 0;
    GLint screenLoc = -1;
    GLsizeiptr vboSize = 0, eboSize = 0;
    bool failed = false;
};
GlState g;

// A compile error is logged but the shader is still returned; the link in Ensure() then fails, and
// that is what stops the pass.
GLuint Stage(GLenum type, const char* src) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("overlay shader: ") + log);
    }
    return s;
}

bool Ensure() {
    if (g.generation == gl::Generation() && g.program) return true;
    if (g.failed && g.generation == gl::Generation()) return false;
    // Names from an earlier generation are forgotten, not deleted, and the buffer sizes return to
    // 0 so that Draw() chooses them afresh.
    g = {};
    g.generation = gl::Generation();
    const GLuint vs = Stage(GL_VERTEX_SHADER, kVertex), fs = Stage(GL_FRAGMENT_SHADER, kFragment);
    g.program = glCreateProgram();
    glAttachShader(g.program, vs);
    glAttachShader(g.program, fs);
    glLinkProgram(g.program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(g.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log::Error("overlay program does not link; the UI will not be drawn");
        glDeleteProgram(g.program);
        g.program = 0;
        g.failed = true;
        return false;
    }
    g.screenLoc = glGetUniformLocation(g.program, "uScreen");
    glCreateVertexArrays(1, &g.vao);
    glCreateBuffers(1, &g.vbo);
    glCreateBuffers(1, &g.ebo);
    // The vertex array remembers the buffer names, and Draw() only replaces the storage behind
    // them, so this setup is done once per generation.
    glVertexArrayVertexBuffer(g.vao, 0, g.vbo, 0, sizeof(OverlayVertex));
    glVertexArrayElementBuffer(g.vao, g.ebo);
    glEnableVertexArrayAttrib(g.vao, 0);
    glEnableVertexArrayAttrib(g.vao, 1);
    glEnableVertexArrayAttrib(g.vao, 2);
    glVertexArrayAttribFormat(g.vao, 0, 2, GL_FLOAT, GL_FALSE, offsetof(OverlayVertex, x));
    glVertexArrayAttribFormat(g.vao, 1, 2, GL_FLOAT, GL_FALSE, offsetof(OverlayVertex, u));
    // Normalised bytes are read in memory order: on a little-endian machine 0xFF0000FF arrives as
    // opaque red, (1, 0, 0, 1).
    glVertexArrayAttribFormat(g.vao, 2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(OverlayVertex, rgba));
    for (GLuint a = 0; a < 3; ++a)
        glVertexArrayAttribBinding(g.vao, a, 0);
    return true;
}

// Draws the lists of one overlay pass. The first Draw() with something in it sets the GL state
// through Begin(), and End() undoes part of it only if that happened, so a pass without lists
// leaves blending, scissor and program alone.
class Frame final : public OverlayFrame {
public:
    Frame(int w, int h, int& drawCalls) : w_(w), h_(h), drawCalls_(drawCalls) {}
    int width() const override { return w_; }
    int height() const override { return h_; }

    void Draw(std::span<const OverlayVertex> vertices, std::span<const uint16_t> indices,
              std::span<const OverlayCommand> commands) override {
        if (vertices.empty() || indices.empty() || commands.empty()) return;
        Begin();
        // Orphan and refill: the driver need not wait for the previous list's draws.
        const auto vbytes = static_cast<GLsizeiptr>(vertices.size_bytes());
        const auto ibytes = static_cast<GLsizeiptr>(indices.size_bytes());
        // The sizes only grow: a 100 KB list raises the vertex store to 100 KB, and a later 10 KB
        // list keeps that size. The minimum avoids a run of small increases.
        if (vbytes > g.vboSize) g.vboSize = std::max<GLsizeiptr>(vbytes, 64 * 1024);
        if (ibytes > g.eboSize) g.eboSize = std::max<GLsizeiptr>(ibytes, 32 * 1024);
        glNamedBufferData(g.vbo, g.vboSize, nullptr, GL_STREAM_DRAW);
        glNamedBufferSubData(g.vbo, 0, vbytes, vertices.data());
        glNamedBufferData(g.ebo, g.eboSize, nullptr, GL_STREAM_DRAW);
        glNamedBufferSubData(g.ebo, 0, ibytes, indices.data());
        for (const OverlayCommand& c : commands) {
            if (c.indexCount == 0 || c.firstIndex + c.indexCount > indices.size()) continue;
            // The rectangle is widened to whole pixels, then clamped to the screen: 10.2 to 20.3
            // covers 10 to 21, because the minimum is truncated and the maximum rounded up.
            const int x0 = std::max(0, static_cast<int>(c.clipMinX));
            const int y0 = std::max(0, static_cast<int>(c.clipMinY));
            const int x1 = std::min(w_, static_cast<int>(c.clipMaxX + 0.999f));
            const int y1 = std::min(h_, static_cast<int>(c.clipMaxY + 0.999f));
            if (x1 <= x0 || y1 <= y0) continue;
            // GL counts scissor rows from the bottom, so on a 600 px high screen y 10 to 50
            // becomes origin 550 and height 40.
            glScissor(x0, h_ - y1, x1 - x0, y1 - y0);
            const GLuint tex = c.texture ? c.texture->NativeHandle() : gl::DefaultTexture2D(0);
            glBindTextureUnit(0, tex ? tex : gl::DefaultTexture2D(0));
            // Indices are 16-bit, hence the byte offset of firstIndex * 2. vertexOffset is added
            // after the fetch, which lets commands reach vertices beyond index 65535.
            glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_SHORT,
                                     reinterpret_cast<const void*>(static_cast<uintptr_t>(c.firstIndex) * 2),
                                     static_cast<GLint>(c.vertexOffset));
            ++drawCalls_;
        }
    }

    void End() {
        if (!begun_) return;
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
        glUseProgram(0);
    }

private:
    void Begin() {
        if (begun_) return;
        begun_ = true;
        glBindFramebuffer(GL_FRAMEBUFFER, gl::ScreenFramebuffer());
        glViewport(0, 0, w_, h_);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // Colour is weighted by source alpha, while alpha accumulates coverage: half over half
        // gives 0.5 + 0.5 * 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glUseProgram(g.program);
        glUniform2f(g.screenLoc, static_cast<float>(w_), static_cast<float>(h_));
        glBindVertexArray(g.vao);
    }

    int w_, h_;
    int& drawCalls_;
    bool begun_ = false;
};

} // namespace

void DrawOverlays(int width, int height, int& drawCalls) {
    if (width <= 0 || height <= 0 || !Ensure()) return;
    Frame frame(width, height, drawCalls);
    Overlay::PaintAll(frame);
    frame.End();
    // Begin() turns depth writes off, and a depth clear obeys that mask, so leaving it off would
    // make later depth clears do nothing.
    glDepthMask(GL_TRUE);
}

} // namespace Skerrow::detail
