#pragma once
// platform/render/GLProgram: INTERNAL to platform/render. Compiled shader variants and how their
// uniforms are fed from property sheets.
//
// A variant is (shader, pass, enabled keywords that the shader declares). It is compiled on first
// use and cached for the run; a variant that fails is logged once (file, line, driver message)
// and stays failed, so a broken shader skips its draws instead of stopping the frame.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/GLInternal.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderGlobals.h"

namespace Skerrow::gl {

enum class UniformKind { Float, Int, Vec2, Vec3, Vec4, Mat4, Sampler2D, SamplerCube, Sampler2DShadow };

struct Uniform {
    std::string name;
    PropertyId id = 0;
    GLint location = -1;
    UniformKind kind = UniformKind::Float;
    int count = 1;          // array length
    int unit = -1;          // texture unit of a sampler
    int defaultTex = 0;     // 0 white, 1 black, 2 flat normal, 3 grey
    float initial[16] = {}; // the GLSL initialiser, used when no sheet has a value
    // What BindValues last gave a single (non-array, non-sampler) value: the program keeps it, so
    // the same value is not sent again (each call costs the driver about a microsecond).
    mutable float last[16] = {};
    mutable bool sent = false;
};

struct StorageBlock {
    PropertyId id = 0;
    GLuint binding = 0;
};

class Program {
public:
    ~Program();
    GLuint id = 0;
    std::vector<Uniform> uniforms; // everything but the per-draw built-ins below
    std::vector<StorageBlock> buffers;
    GLint objectToWorld = -1, worldToObject = -1;
    GLint lightmapST = -1; // "_LightmapST", per draw from the renderer
    int lightmapUnit = -1; // texture unit of "_Lightmap", bound per draw

    bool failed = false;
    std::string error;
    uint64_t generation = 0;
};

/// The program for a pass variant; never null (a failed one has failed = true).
Program& GetProgram(const Shader& shader, int pass, const std::vector<std::string>& enabledKeywords);

/// Compiles without caching and throws ShaderError naming the file and line (tests, warm-up).
void CompileOrThrow(const Shader& shader, int pass, const std::vector<std::string>& enabledKeywords);

/// Feeds every uniform, sampler and storage block of `p` from the sheets: block first, then
/// material, then globals, then the uniform's initialiser (samplers: their default texture).
/// Single values equal to what the program already holds are not sent again.
void BindValues(const Program& p, const PropertySheet* block, const PropertySheet* material,
                const PropertySheet& globals);

/// Drops every cached program (device change).
void ClearProgramCache();

} // namespace Skerrow::gl
