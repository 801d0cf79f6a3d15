#pragma once
// platform/render/Material: a shader plus its property values (colours, floats, vectors,
// textures, buffers, by name or property id) and its enabled keywords. Plain CPU data: the game
// sets "_Color1" on a boat's material in headless runs exactly as when rendering.
//
// MaterialPropertyBlock is a sheet of per-draw overrides (looked up before the material).
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/Shader.h"
#include "platform/render/ShaderGlobals.h"

namespace Skerrow {

class Material : public PropertySheet {
public:
    /// A material without a shader draws nothing (it is skipped, not an error).
    explicit Material(std::shared_ptr<Shader> shader = nullptr, std::string materialName = "");
    /// A copy of the values, keywords and shader of `other` (a renderer's own material instance).
    Material(const Material& other);
    Material& operator=(const Material& other);

    std::string name;
    /// False: what draws with this material casts no shadow into the sun's map (a surface that
    /// could only shadow what lies under the water, where shadows are not read).
    bool castShadows = true;

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> s) { shader_ = std::move(s); }

    void EnableKeyword(std::string_view k) { keywords_.Enable(k); }
    void DisableKeyword(std::string_view k) { keywords_.Disable(k); }
    void SetKeyword(std::string_view k, bool on) { keywords_.Set(k, on); }
    bool IsKeywordEnabled(std::string_view k) const { return keywords_.IsEnabled(k); }
    const KeywordSet& keywords() const { return keywords_; }

    /// The render queue: the material's own when set (>= 0), else the shader's.
    int renderQueue() const;
    void SetRenderQueue(int q) { renderQueue_ = q; }
    /// Index of the shader's first pass with this tag, or -1 (also without a shader).
    int FindPass(std::string_view tag) const { return shader_ ? shader_->FindPass(tag) : -1; }
    bool HasPass(std::string_view tag) const { return FindPass(tag) >= 0; }

    /// Identifies the material for batching; copies get their own.
    uint64_t uid() const { return uid_; }

private:
    std::shared_ptr<Shader> shader_;
    KeywordSet keywords_;
    int renderQueue_ = -1;
    uint64_t uid_;
};

class MaterialPropertyBlock : public PropertySheet {};

} // namespace Skerrow
