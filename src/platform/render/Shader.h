#pragma once
// platform/render/Shader: a shader as the game sees it: a name ("Skerrow/Water"), a render queue
// and a list of passes by tag ("Forward", "ShadowCaster", "WaterFX", ...), each with its render
// state. Loading and parsing need no graphics device; the renderer compiles a pass's variant
// (the set of enabled keywords, as #defines) on first use and caches it.
//
// Source files are GLSL in content/shaders/ with a few //! directives:
//   //! shader Skerrow/Water            the name Shader::Find looks up
//   //! queue Transparent               Background, Geometry, AlphaTest, Transparent, Overlay or a number
//   //! keywords _A _B                  keywords this shader reacts to (others do not make variants)
//   //! texture _BumpMap bump            what an unset sampler reads: white (default), black, bump, grey,
//                                      neutral (0, 0.5, 0.5, 0.5)
//   ... GLSL shared by every pass and stage ...
//   //! pass Forward                    starts a pass with this tag
//   //! blend SrcAlpha OneMinusSrcAlpha  or  //! blend [_SrcBlend] [_DstBlend]  (by material value)
//   //! zwrite off | //! ztest always | //! cull off|front|back | //! colormask 0
//   ... GLSL of the pass, with #ifdef VERTEX / #ifdef FRAGMENT sections ...
// `#include "file.glsl"` pulls in a file of content/shaders/. Compile errors name the file and line.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/ShaderGlobals.h"

namespace Skerrow {

/// Blend factors, numbered as materials store them ("_SrcBlend" = 2 is DstColor).
enum class BlendFactor {
    Zero = 0,
    One = 1,
    DstColor = 2,
    SrcColor = 3,
    OneMinusDstColor = 4,
    SrcAlpha = 5,
    OneMinusSrcColor = 6,
    DstAlpha = 7,
    OneMinusDstAlpha = 8,
    SrcAlphaSaturate = 9,
    OneMinusSrcAlpha = 10,
};

enum class CullMode { Off, Front, Back };
enum class CompareFunction { Always, Less, LessEqual, Equal, GreaterEqual, Greater };

namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int GeometryLast = 2500; // opaque queues are <= this
constexpr int Transparent = 3000;
constexpr int Overlay = 4000;
} // namespace RenderQueue

/// A blend factor fixed in the source or read from a material property.
struct BlendSource {
    BlendFactor fixed = BlendFactor::One;
    PropertyId property = 0; // non-zero: the factor is the material's value of this property
};

struct ShaderPass {
    std::string tag; // "Forward" when the source gives none
    bool blend = false;
    BlendSource src, dst;
    bool zWrite = true;
    CompareFunction zTest = CompareFunction::LessEqual;
    CullMode cull = CullMode::Back;
    bool colorWrite = true;
    std::string source; // common part + pass part, with #line markers
};

/// A shader source that cannot be read or parsed, or a pass that does not compile or link (the
/// text names the file, the line and the driver's message).
class ShaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Shader {
public:
    /// The shader with this name from content/shaders/, loaded once; null when there is none (a
    /// file that fails to parse is logged and counts as none).
    static std::shared_ptr<Shader> Find(std::string_view name);
    /// Parses a shader from text (tests, generated shaders). Throws ShaderError.
    static std::shared_ptr<Shader> FromSource(std::string_view text, std::string fileLabel = "<memory>");
    /// The folder Find reads: shaders/ of the content folder (see platform/scene/Resources).
    static std::string Directory();

    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    int renderQueue() const { return queue_; }
    const std::vector<ShaderPass>& passes() const { return passes_; }
    /// Index of the first pass with this tag, or -1.
    int FindPass(std::string_view tag) const;
    /// Keywords that select variants of this shader (others are ignored when compiling).
    const std::vector<std::string>& keywords() const { return keywords_; }
    /// What an unset sampler of this name reads: 0 white, 1 black, 2 flat normal, 3 grey, 4 neutral.
    int TextureDefault(PropertyId id) const;

    /// Internal: source file names by the source-string numbers used in #line markers.
    const std::vector<std::string>& sourceFiles() const { return files_; }
    /// Internal: a key unique to this shader object for the variant cache.
    uint64_t uid() const { return uid_; }

private:
    Shader() = default;
    std::string name_, file_;
    int queue_ = RenderQueue::Geometry;
    std::vector<ShaderPass> passes_;
    std::vector<std::string> keywords_;
    std::vector<std::pair<PropertyId, int>> textureDefaults_;
    std::vector<std::string> files_;
    uint64_t uid_ = 0;
};

} // namespace Skerrow
