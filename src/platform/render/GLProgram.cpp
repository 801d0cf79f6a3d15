/*
 * Compiles shader passes into GL programs, notes which values each program reads, and feeds it
 * those values before a draw. GetProgram looks for a cached program; on a miss Build compiles and
 * links both stages and Reflect lists the uniforms and storage blocks. BindValues later walks
 * those lists and resolves each entry from the property block, the material or the globals. The
 * cache belongs to one device generation and is emptied when GetProgram meets another.
 */
#include "platform/render/GLProgram.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/render/ComputeBuffer.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Texture.h"

namespace Skerrow::gl {

namespace {

// Owns the programs that GetProgram hands out by reference, so clearing the map ends the life of
// those references.
struct Cache {
    uint64_t generation = 0;
    std::unordered_map<std::string, std::unique_ptr<Program>> programs;
};
Cache& TheCache() {
    static Cache c;
    return c;
}

// Turns "0:12(5): error: ..." into "water.glsl:12: error: ...".
std::string MapLog(const std::string& log, const Shader& shader, const char* stage) {
    std::ostringstream out;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);) {
        if (l.empty()) continue;
        size_t colon = l.find(':');
        size_t paren = l.find('(');
        std::string where;
        // Only lines shaped like file:line(column): are rewritten. Others fall through and are
        // printed whole behind the shader's own file name.
        if (colon != std::string::npos && paren != std::string::npos && paren > colon && colon > 0) {
            const int file = std::atoi(l.substr(0, colon).c_str());
            const std::string line = l.substr(colon + 1, paren - colon - 1);
            const size_t close = l.find("):", paren);
            const auto& files = shader.sourceFiles();
            // The leading number is an index into the shader's source files; one outside the list
            // prints as "?".
            const std::string name = file >= 0 && static_cast<size_t>(file) < files.size()
                                         ? files[static_cast<size_t>(file)]
                                         : "?";
            if (close != std::string::npos) {
                out << name << ":" << line << ":" << l.substr(close + 2) << " (" << stage << ")\n";
                continue;
            }
        }
        out << shader.file() << ": " << l << " (" << stage << ")\n";
    }
    return out.str();
}

// Returns 0 on failure and appends to error instead of replacing it, so one report can cover both
// stages.
GLuint CompileStage(GLenum type, const std::string& src, const Shader& shader, std::string& error) {
    const GLuint s = glCreateShader(type);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one character is reserved because a driver may report a log length of 0.
        std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, log.data());
        error += MapLog(log.c_str(), shader, type == GL_VERTEX_SHADER ? "vertex" : "fragment");
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Reduces the enabled keywords to those the shader declares, sorted and without duplicates, so
// that neither order nor foreign keywords create extra variants: with A and B declared, an enabled
// list of B, X, A gives A, B.
std::vector<std::string> Relevant(const Shader& shader, const std::vector<std::string>& enabled) {
    std::vector<std::string> out;
    for (const std::string& k : shader.keywords())
        if (std::find(enabled.begin(), enabled.end(), k) != enabled.end()) out.push_back(k);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Fills the program's uniform and buffer lists from what the linker kept active, so uniforms the
// shader does not use cost nothing at bind time.
void Reflect(Program& p, const Shader& shader) {
    GLint count = 0;
    glGetProgramInterfaceiv(p.id, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    int unit = 0;
    for (GLint i = 0; i < count; ++i) {
        const GLenum props[] = {GL_NAME_LENGTH, GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE, GL_BLOCK_INDEX};
        GLint v[5] = {};
        glGetProgramResourceiv(p.id, GL_UNIFORM, static_cast<GLuint>(i), 5, props, 5, nullptr, v);
        if (v[4] != -1 || v[2] < 0) continue; // in a block, or not a plain uniform
        std::string name(static_cast<size_t>(v[0]), '\0');
        glGetProgramResourceName(p.id, GL_UNIFORM, static_cast<GLuint>(i), v[0], nullptr, name.data());
        // The reported length includes the terminator, which would make the name comparisons below
        // fail if it stayed in the string.
        name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
        // GL reports an array as "_Name[0]"; the sheets are searched by the bare name, and the
        // length is kept in u.count.
        if (const size_t b = name.find('['); b != std::string::npos) name.resize(b);
        // This matrix and the next two names get locations of their own and stay out of
        // p.uniforms, so BindValues never writes them.
        if (name == "_ObjectToWorld") {
            p.objectToWorld = v[2];
            continue;
        }
        if (name == "_WorldToObject") {
            p.worldToObject = v[2];
            continue;
        }
        if (name == "_LightmapST") {
            p.lightmapST = v[2];
            continue;
        }
        Uniform u;
        u.name = name;
        u.id = PropertyToID(name);
        u.location = v[2];
        u.count = std::max(1, v[3]);
        switch (v[1]) {
        case GL_FLOAT:
            u.kind = UniformKind::Float;
            break;
        case GL_INT:
        case GL_BOOL:
            u.kind = UniformKind::Int;
            break;
        case GL_FLOAT_VEC2:
            u.kind = UniformKind::Vec2;
            break;
        case GL_FLOAT_VEC3:
            u.kind = UniformKind::Vec3;
            break;
        case GL_FLOAT_VEC4:
            u.kind = UniformKind::Vec4;
            break;
        case GL_FLOAT_MAT4:
            u.kind = UniformKind::Mat4;
            break;
        case GL_SAMPLER_2D:
            u.kind = UniformKind::Sampler2D;
            break;
        case GL_SAMPLER_CUBE:
            u.kind = UniformKind::SamplerCube;
            break;
        case GL_SAMPLER_2D_SHADOW:
            u.kind = UniformKind::Sampler2DShadow;
            break;
        default:
            // A skipped uniform keeps the value it had after linking.
            Log::Warning(shader.file() + ": uniform '" + name + "' has a type the renderer does not feed");
            continue;
        }
        if (u.kind == UniformKind::Sampler2D || u.kind == UniformKind::SamplerCube ||
            u.kind == UniformKind::Sampler2DShadow) {
            // Units are handed out in reflection order and written into the program once; from
            // then on BindValues only has to change the texture on the unit.
            u.unit = unit++;
            u.defaultTex = shader.TextureDefault(u.id);
            glProgramUniform1i(p.id, u.location, u.unit);
            if (name == "_Lightmap") p.lightmapUnit = u.unit;
        } else if (u.count == 1) {
            // Remembers the value the uniform has after linking, its initialiser in the shader or
            // zero, as the fallback when no sheet supplies one. Arrays are left out and fall back
            // to zeros.
            if (u.kind == UniformKind::Int) {
                GLint iv = 0;
                glGetUniformiv(p.id, u.location, &iv);
                u.initial[0] = static_cast<float>(iv);
            } else {
                glGetUniformfv(p.id, u.location, u.initial);
            }
        }
        p.uniforms.push_back(u);
    }
    GLint blocks = 0;
    glGetProgramInterfaceiv(p.id, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
    for (GLint i = 0; i < blocks; ++i) {
        char name[128] = {};
        glGetProgramResourceName(p.id, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), sizeof(name), nullptr,
                                 name);
        StorageBlock b;
        b.id = PropertyToID(name);
        // The binding point is the block's index, which replaces any binding written in the shader
        // and keeps the blocks of one program apart.
        b.binding = static_cast<GLuint>(i);
        glShaderStorageBlockBinding(p.id, static_cast<GLuint>(i), b.binding);
        p.buffers.push_back(b);
    }
}

// Compiles and links one variant without touching the cache. It reports failure through failed and
// error on the returned program, whose id is then 0, and does not throw.
std::unique_ptr<Program> Build(const Shader& shader, int pass, const std::vector<std::string>& keywords) {
    auto p = std::make_unique<Program>();
    p->generation = Generation();
    if (pass < 0 || static_cast<size_t>(pass) >= shader.passes().size()) {
        p->failed = true;
        p->error = shader.file() + ": no pass " + std::to_string(pass);
        return p;
    }
    std::string defines;
    for (const std::string& k : keywords)
        defines += "#define " + k + " 1\n";
    const std::string& body = shader.passes()[static_cast<size_t>(pass)].source;
    // Both stages share one source and tell themselves apart by VERTEX or FRAGMENT. The version
    // line has to come first, so the keyword defines follow it; a keyword FOG becomes "#define FOG
    // 1".
    const std::string vs = "#version 450 core\n#define VERTEX 1\n" + defines + body;
    const std::string fs = "#version 450 core\n#define FRAGMENT 1\n" + defines + body;
    std::string error;
    const GLuint v = CompileStage(GL_VERTEX_SHADER, vs, shader, error);
    const GLuint f = CompileStage(GL_FRAGMENT_SHADER, fs, shader, error);
    if (v && f) {
        p->id = glCreateProgram();
        glAttachShader(p->id, v);
        glAttachShader(p->id, f);
        glLinkProgram(p->id);
        GLint ok = 0;
        glGetProgramiv(p->id, GL_LINK_STATUS, &ok);
        if (!ok) {
            GLint len = 0;
            glGetProgramiv(p->id, GL_INFO_LOG_LENGTH, &len);
            std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
            glGetProgramInfoLog(p->id, len, nullptr, log.data());
            error += shader.file() + ": link failed: " + log.c_str();
        }
    }
    // An attached shader is only marked here and goes away with its program, so this is correct
    // whether or not linking took place.
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    if (!error.empty()) {
        p->failed = true;
        std::string variant =
            shader.name() + " pass '" + shader.passes()[static_cast<size_t>(pass)].tag + "'";
        for (const std::string& k : keywords)
            variant += " " + k;
        p->error = "Shader " + variant + " failed:\n" + error;
        // glCreateProgram has already made a name when only the link failed.
        if (p->id) glDeleteProgram(p->id);
        p->id = 0;
        return p;
    }
    Reflect(*p, shader);
    return p;
}

// Whether the program already holds these n floats for `u`; if not, remembers them as sent.
bool Unchanged(const Uniform& u, const float* value, int n) {
    // Compares bits, not numbers: 0.0 and -0.0 count as different, which costs one redundant
    // upload. The sent flag covers the first call, when last holds nothing that was uploaded.
    // Every write to such a uniform must pass through here, or the remembered value no longer
    // matches the program.
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    if (u.sent && std::memcmp(u.last, value, bytes) == 0) return true;
    std::memcpy(u.last, value, bytes);
    u.sent = true;
    return false;
}

// Searches from the most specific sheet to the least. Presence alone decides: an entry of the
// wrong type in the block still hides the material's, and BindValues then uses its fallback.
const ShaderValue* Lookup(PropertyId id, const PropertySheet* block, const PropertySheet* material,
                          const PropertySheet& globals) {
    if (block)
        if (const ShaderValue* v = block->Find(id)) return v;
    if (material)
        if (const ShaderValue* v = material->Find(id)) return v;
    return globals.Find(id);
}

} // namespace

Program::~Program() {
    // Once the device generation has passed, the id may belong to another object, so it is not
    // deleted.
    if (id && Alive(generation)) glDeleteProgram(id);
}

Program& GetProgram(const Shader& shader, int pass, const std::vector<std::string>& enabledKeywords) {
    Cache& c = TheCache();
    // References obtained before a device change become invalid here, so callers should fetch the
    // program again rather than keep it.
    if (c.generation != Generation()) {
        for (auto& [k, p] : c.programs)
            p->id = 0; // names died with the old context
        c.programs.clear();
        c.generation = Generation();
    }
    const std::vector<std::string> kw = Relevant(shader, enabledKeywords);
    // Shader uid 7, pass 0 with FOG and SHADOWS gives "7/0 FOG SHADOWS".
    std::string key = std::to_string(shader.uid()) + "/" + std::to_string(pass);
    for (const std::string& k : kw)
        key += " " + k;
    auto it = c.programs.find(key);
    if (it != c.programs.end()) return *it->second;
    auto p = Build(shader, pass, kw);
    // A failed program is cached as well, so its error is logged once and not on each draw. The
    // caller has to check failed before using the result.
    if (p->failed) Log::Error(p->error);
    // Taken before the move; moving the unique_ptr leaves the program at the same address.
    Program& ref = *p;
    c.programs.emplace(std::move(key), std::move(p));
    return ref;
}

void CompileOrThrow(const Shader& shader, int pass, const std::vector<std::string>& enabledKeywords) {
    // Built outside the cache and destroyed on return: the call only tests that the variant
    // compiles, and a later GetProgram builds it again.
    auto p = Build(shader, pass, Relevant(shader, enabledKeywords));
    if (p->failed) throw ShaderError(p->error);
}

void ClearProgramCache() {
    TheCache().programs.clear();
}

// Uniforms are written straight to the program, which need not be current, but textures and
// storage buffers go to context-wide slots that the next program's call overwrites. Call it again
// for each draw whose values differ.
void BindValues(const Program& p, const PropertySheet* block, const PropertySheet* material,
                const PropertySheet& globals) {
    for (const Uniform& u : p.uniforms) {
        const ShaderValue* v = Lookup(u.id, block, material, globals);
        switch (u.kind) {
        case UniformKind::Sampler2D:
        case UniformKind::SamplerCube:
        case UniformKind::Sampler2DShadow: {
            GLuint handle = 0;
            if (v)
                if (auto* t = std::get_if<std::shared_ptr<Texture>>(v); t && *t) {
                    const bool cube = (*t)->dimension() == TextureDimension::Cube;
                    // A texture of the wrong dimension is treated as missing, since a cube sampler
                    // cannot read a 2D texture or the reverse.
                    if (cube == (u.kind == UniformKind::SamplerCube)) handle = (*t)->NativeHandle();
                }
            // Something is bound even without a value, otherwise the sampler would read whatever
            // an earlier draw left on the unit.
            if (!handle)
                handle = u.kind == UniformKind::SamplerCube       ? DefaultCubemap()
                         : u.kind == UniformKind::Sampler2DShadow ? DefaultShadowMap()
                                                                  : DefaultTexture2D(u.defaultTex);
            glBindTextureUnit(static_cast<GLuint>(u.unit), handle);
            break;
        }
        case UniformKind::Float:
        case UniformKind::Int: {
            if (u.count > 1) {
                // A shorter list is padded with zeros and a longer one cut: count 4 with values 1,
                // 2 sends 1, 2, 0, 0. Arrays skip the Unchanged test and are sent on each call.
                std::vector<float> arr(static_cast<size_t>(u.count), 0.0f);
                if (v)
                    if (auto* a = std::get_if<std::vector<float>>(v))
                        std::copy_n(a->begin(), std::min(a->size(), arr.size()), arr.begin());
                if (u.kind == UniformKind::Float) glProgramUniform1fv(p.id, u.location, u.count, arr.data());
                break;
            }
            // Starting from the initial value matters when no sheet has one: it puts the shader's
            // default back after another material changed it.
            float f = u.initial[0];
            if (v) {
                if (auto* x = std::get_if<float>(v))
                    f = *x;
                else if (auto* i = std::get_if<int>(v))
                    f = static_cast<float>(*i);
            }
            // Ints are compared and kept as floats too, which is exact up to 16777216; a float fed
            // to an int uniform loses its fraction, 2.7 becoming 2.
            if (Unchanged(u, &f, 1)) break;
            if (u.kind == UniformKind::Float)
                glProgramUniform1f(p.id, u.location, f);
            else
                glProgramUniform1i(p.id, u.location, static_cast<int>(f));
            break;
        }
        case UniformKind::Vec2:
        case UniformKind::Vec3:
        case UniformKind::Vec4: {
            if (u.count > 1) {
                std::vector<Vec4> arr(static_cast<size_t>(u.count));
                if (v)
                    if (auto* a = std::get_if<std::vector<Vec4>>(v))
                        std::copy_n(a->begin(), std::min(a->size(), arr.size()), arr.begin());
                // Passing the first x as the array start relies on Vec4 being four floats with no
                // padding.
                if (u.kind == UniformKind::Vec4) glProgramUniform4fv(p.id, u.location, u.count, &arr[0].x);
                break;
            }
            Vec4 x{u.initial[0], u.initial[1], u.initial[2], u.initial[3]};
            if (v) {
                // A single float is spread over all components, so 0.5 feeds a Vec3 as 0.5, 0.5,
                // 0.5.
                if (auto* a = std::get_if<Vec4>(v))
                    x = *a;
                else if (auto* f = std::get_if<float>(v))
                    x = {*f, *f, *f, *f};
            }
            // All four components are compared even for smaller vectors, so a change in an unused
            // one causes a harmless resend.
            const float xs[4] = {x.x, x.y, x.z, x.w};
            if (Unchanged(u, xs, 4)) break;
            if (u.kind == UniformKind::Vec2)
                glProgramUniform2f(p.id, u.location, x.x, x.y);
            else if (u.kind == UniformKind::Vec3)
                glProgramUniform3f(p.id, u.location, x.x, x.y, x.z);
            else
                glProgramUniform4f(p.id, u.location, x.x, x.y, x.z, x.w);
            break;
        }
        case UniformKind::Mat4: {
            Mat4 m;
            // The initial floats were read in GL's own matrix order, the order in which they are
            // uploaded below, so no transpose is needed.
            std::copy_n(u.initial, 16, &m.m[0][0]);
            if (v)
                if (auto* a = std::get_if<Mat4>(v)) m = *a;
            if (Unchanged(u, m.Data(), 16)) break;
            glProgramUniformMatrix4fv(p.id, u.location, 1, GL_FALSE, m.Data());
            break;
        }
        }
    }
    for (const StorageBlock& b : p.buffers) {
        const ShaderValue* v = Lookup(b.id, block, material, globals);
        GLuint handle = 0;
        if (v)
            if (auto* buf = std::get_if<std::shared_ptr<ComputeBuffer>>(v); buf && *buf)
                handle = (*buf)->NativeHandle();
        // A missing, empty or released buffer gets the shared zero-filled one, which replaces any
        // buffer an earlier program left at this binding.
        if (handle)
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, b.binding, handle);
        else
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, b.binding, EmptyStorageBuffer());
    }
}

} // namespace Skerrow::gl
