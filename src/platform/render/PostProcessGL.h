#pragma once
// platform/render/PostProcessGL: INTERNAL to platform/render. Draws a post-processing profile
// from an HDR colour target into a rectangle of a framebuffer.
#include <memory>
#include <vector>

#include "platform/render/GLInternal.h"
#include "platform/render/PostProcess.h"

namespace Skerrow {
class RenderTexture;
class Shader;
} // namespace Skerrow

namespace Skerrow::detail {

class PostProcessor {
public:
    ~PostProcessor();
    /// Bloom's levels, then the composite into `dstFbo` at x, y, w, h. Returns the draw calls made.
    int Render(const PostProfile& profile, const std::shared_ptr<RenderTexture>& source, GLuint dstFbo, int x,
               int y, int w, int h);

private:
    void Pass(int pass, const std::vector<std::string>& keywords, const std::shared_ptr<Texture>& src,
              const std::shared_ptr<Texture>& bloom, const PostProfile& p, float boxTaps = 2.0f,
              const Vec4& atlasRect = {0, 0, 1, 1});
    std::shared_ptr<Shader> shader_;
    GLuint vao_ = 0;
    uint64_t generation_ = 0;
};

} // namespace Skerrow::detail
