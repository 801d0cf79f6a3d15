/*
 * Reads post-processing profiles from JSON, blends those of the enabled volumes into one, and
 * draws the result over a rendered picture with OpenGL. The parsing helpers throw a private error,
 * which PostProfile::Parse turns into a null result and a message. Volumes sit in one shared list
 * while enabled; PostProcessing::Evaluate walks it by priority and returns a plain PostProfile.
 * PostProcessor::Render takes such a profile, builds the bloom textures if bloom is active, and
 * ends with one composite pass into the caller's framebuffer. Its draws go through Pass, which
 * needs the target framebuffer and viewport bound beforehand.
 */
#include "platform/render/PostProcess.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/render/GLProgram.h"
#include "platform/render/Material.h"
#include "platform/render/PostProcessGL.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderGlobals.h"
#include "platform/render/Texture.h"

namespace Skerrow {

// ---- profiles ----------------------------------------------------------------------------------

namespace {

using Json = nlohmann::json;

// Lets a bad value found deep in a profile leave Parse in one step; Parse catches it and puts the
// profile's name in front of `what`.
struct ProfileError {
    std::string what;
};

// Null means the key is absent, which Parse takes as an effect that is not set; a value that is
// not an object, JSON null included, throws instead. The pointer looks into `o`, so it holds only
// while that document lives.
const Json* Member(const Json& o, const char* key, const std::string& where) {
    if (!o.contains(key)) return nullptr;
    const Json& v = o.at(key);
    if (!v.is_object()) throw ProfileError{where + "/" + key + ": must be an object"};
    return &v;
}

// `fallback` stands in for a missing key only: a wrong type or a value out of range is an error
// and is not clamped. Both ends are allowed, so with a limit of 16 an exposure of 16 passes and
// 16.5 fails.
float Number(const Json& o, const char* key, float fallback, float lo, float hi, const std::string& where) {
    if (!o.contains(key)) return fallback;
    const Json& v = o.at(key);
    if (!v.is_number()) throw ProfileError{where + "/" + key + ": must be a number"};
    const float f = v.get<float>();
    // Negating the inside test also refuses a NaN, for which both comparisons are false.
    if (!(f >= lo && f <= hi))
        throw ProfileError{where + "/" + key + ": " + v.dump() + " is outside " + Json(lo).dump() + " to " +
                           Json(hi).dump()};
    return f;
}

Vec3 Triple(const Json& o, const char* key, Vec3 fallback, const std::string& where) {
    if (!o.contains(key)) return fallback;
    const Json& v = o.at(key);
    // The size is tested first because indexing a const array past its end is undefined. A fourth
    // element is let through and dropped, so [r, g, b, a] reads as its first three.
    if (!v.is_array() || v.size() < 3 || v.size() > 4 || !v[0].is_number() || !v[1].is_number() ||
        !v[2].is_number())
        throw ProfileError{where + "/" + key + ": must be [r, g, b]"};
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// Refuses a misspelt key, which would otherwise leave its setting on the fallback without a word.
// Case counts.
void CheckKeys(const Json& o, std::initializer_list<const char*> keys, const std::string& where) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
            throw ProfileError{where + ": unknown key '" + it.key() + "'"};
}

} // namespace

// Each effect is read on its own: an absent object leaves `active` false, a present one sets it
// and fills its missing keys from the fallbacks here. The first ProfileError ends the parse and
// the half-filled profile is dropped. `error` is left untouched on success.
std::shared_ptr<PostProfile> PostProfile::Parse(const std::string& text, const std::string& name,
                                                std::string* error) {
    // `error` may be null, for a caller that needs only the null result.
    auto fail = [&](const std::string& why) -> std::shared_ptr<PostProfile> {
        if (error) *error = name + ": " + why;
        return nullptr;
    };
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::parse_error& e) {
        return fail(std::string("not JSON: ") + e.what());
    }
    if (!j.is_object()) return fail("a profile is a JSON object");
    auto p = std::make_shared<PostProfile>();
    p->name = name;
    try {
        CheckKeys(j, {"tonemapping", "bloom", "vignette", "colorGrading"}, "");
        if (const Json* t = Member(j, "tonemapping", "")) {
            CheckKeys(*t, {"mode", "exposure"}, "/tonemapping");
            p->tonemapping.active = true;
            // Without the key the mode stays ACES, the struct's default. A mode that is not a
            // string matches none of the names and ends in the throw, which prints the value as it
            // stood in the JSON.
            if (t->contains("mode")) {
                const Json& m = t->at("mode");
                const std::string mode = m.is_string() ? m.get<std::string>() : "";
                if (mode == "aces")
                    p->tonemapping.mode = TonemapMode::ACES;
                else if (mode == "filmic")
                    p->tonemapping.mode = TonemapMode::Filmic;
                else if (mode == "none")
                    p->tonemapping.mode = TonemapMode::None;
                else
                    throw ProfileError{"/tonemapping/mode: " + m.dump() + " is not aces, filmic or none"};
            }
            p->tonemapping.exposure = Number(*t, "exposure", 1.0f, 0.0f, 16.0f, "/tonemapping");
        }
        if (const Json* b = Member(j, "bloom", "")) {
            CheckKeys(*b, {"intensity", "threshold", "knee", "iterations"}, "/bloom");
            p->bloom.active = true;
            // These fallbacks are not the struct's defaults: "bloom": {} gives intensity 0.4 and
            // threshold 0.9, while an untouched Bloom has 0 and 1.
            p->bloom.intensity = Number(*b, "intensity", 0.4f, 0.0f, 10.0f, "/bloom");
            p->bloom.threshold = Number(*b, "threshold", 0.9f, 0.0f, 10.0f, "/bloom");
            p->bloom.knee = Number(*b, "knee", 0.5f, 0.0f, 1.0f, "/bloom");
            // The cast drops the fraction, so 3.7 gives 3 levels; the range check has already kept
            // the value within 1 to 6.
            p->bloom.iterations = static_cast<int>(Number(*b, "iterations", 3.0f, 1.0f, 6.0f, "/bloom"));
        }
        if (const Json* v = Member(j, "vignette", "")) {
            CheckKeys(*v, {"intensity", "smoothness", "roundness", "color"}, "/vignette");
            p->vignette.active = true;
            p->vignette.intensity = Number(*v, "intensity", 0.35f, 0.0f, 1.0f, "/vignette");
            p->vignette.smoothness = Number(*v, "smoothness", 0.4f, 0.01f, 1.0f, "/vignette");
            p->vignette.roundness = Number(*v, "roundness", 1.0f, 0.1f, 4.0f, "/vignette");
            const Vec3 c = Triple(*v, "color", {0, 0, 0}, "/vignette");
            p->vignette.color = {c.x, c.y, c.z, 1};
        }
        if (const Json* g = Member(j, "colorGrading", "")) {
            CheckKeys(*g, {"lift", "gamma", "gain", "saturation", "contrast"}, "/colorGrading");
            p->colorGrading.active = true;
            p->colorGrading.lift = Triple(*g, "lift", {0, 0, 0}, "/colorGrading");
            p->colorGrading.gamma = Triple(*g, "gamma", {1, 1, 1}, "/colorGrading");
            p->colorGrading.gain = Triple(*g, "gain", {1, 1, 1}, "/colorGrading");
            // Pass sends 1 / gamma to the shader, so a gamma near zero would become a huge power.
            // Both limits are exclusive: 0.05 itself is refused.
            for (float f : {p->colorGrading.gamma.x, p->colorGrading.gamma.y, p->colorGrading.gamma.z})
                if (!(f > 0.05f && f < 10.0f))
                    throw ProfileError{"/colorGrading/gamma: each must be 0.05 to 10"};
            p->colorGrading.saturation = Number(*g, "saturation", 1.0f, 0.0f, 4.0f, "/colorGrading");
            p->colorGrading.contrast = Number(*g, "contrast", 1.0f, 0.0f, 4.0f, "/colorGrading");
        }
    } catch (const ProfileError& e) {
        return fail(e.what);
    }
    return p;
}

// The path doubles as the profile's name, so that Parse's messages say which file is wrong.
std::shared_ptr<PostProfile> PostProfile::Load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file);
    if (!in) {
        if (error) *error = file.string() + ": cannot be read";
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), file.string(), error);
}

// ---- volumes -----------------------------------------------------------------------------------

namespace {
// The enabled volumes, in the order they were enabled. Being a static inside a function, the list
// is built on first use, whichever code asks first. It does not own the volumes.
std::vector<Volume*>& Volumes() {
    static std::vector<Volume*> v;
    return v;
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
} // namespace

void Volume::OnEnable() {
    Volumes().push_back(this);
}
// Has to run before the volume is destroyed, since Evaluate follows the bare pointers in the list.
// Does nothing for a volume that is not in it.
void Volume::OnDisable() {
    std::erase(Volumes(), this);
}
// This is the live list, not a copy: enabling or disabling a volume while looping over it can
// invalidate the loop's iterators.
const std::vector<Volume*>& Volume::all() {
    return Volumes();
}

// Evaluate does not look at this switch, so its caller has to.
bool PostProcessing::enabled = true;

PostProfile PostProcessing::Evaluate() {
    // Start from what an effect looks like when no volume sets it, so a light volume blends in
    // from there.
    PostProfile r;
    r.tonemapping.mode = TonemapMode::None;
    r.bloom.intensity = 0;
    r.vignette.intensity = 0;
    // Sorts a copy, so the shared list keeps its enabling order. The sort is stable: of two
    // volumes with equal priority, the one enabled later is applied later and wins.
    std::vector<const Volume*> order(Volumes().begin(), Volumes().end());
    std::stable_sort(order.begin(), order.end(),
                     [](const Volume* a, const Volume* b) { return a->priority < b->priority; });
    for (const Volume* v : order) {
        // Outside 0..1 Lerp would run past the volume's own value: weight 2 from 0 towards 0.4
        // would give 0.8.
        const float w = std::clamp(v->weight, 0.0f, 1.0f);
        if (!v->isGlobal || !v->sharedProfile || w <= 0) continue;
        const PostProfile& p = *v->sharedProfile;
        if (p.tonemapping.active) {
            r.tonemapping.active = true;
            // A mode cannot be mixed, so a weight above 0 takes it whole, as with the bloom's
            // iterations and the vignette's colour below; only the exposure fades in.
            r.tonemapping.mode = p.tonemapping.mode;
            r.tonemapping.exposure = Lerp(r.tonemapping.exposure, p.tonemapping.exposure, w);
        }
        if (p.bloom.active) {
            r.bloom.active = true;
            r.bloom.intensity = Lerp(r.bloom.intensity, p.bloom.intensity, w);
            r.bloom.threshold = Lerp(r.bloom.threshold, p.bloom.threshold, w);
            r.bloom.knee = Lerp(r.bloom.knee, p.bloom.knee, w);
            r.bloom.iterations = p.bloom.iterations;
        }
        if (p.vignette.active) {
            r.vignette.active = true;
            r.vignette.intensity = Lerp(r.vignette.intensity, p.vignette.intensity, w);
            r.vignette.smoothness = Lerp(r.vignette.smoothness, p.vignette.smoothness, w);
            r.vignette.roundness = Lerp(r.vignette.roundness, p.vignette.roundness, w);
            r.vignette.color = p.vignette.color;
        }
        if (p.colorGrading.active) {
            auto& g = r.colorGrading;
            g.active = true;
            g.lift = Lerp(g.lift, p.colorGrading.lift, w);
            g.gamma = Lerp(g.gamma, p.colorGrading.gamma, w);
            g.gain = Lerp(g.gain, p.colorGrading.gain, w);
            g.saturation = Lerp(g.saturation, p.colorGrading.saturation, w);
            g.contrast = Lerp(g.contrast, p.colorGrading.contrast, w);
        }
    }
    // An effect that blended down to nothing is switched off, so that Render skips its work.
    if (r.bloom.intensity <= 0) r.bloom.active = false;
    if (r.vignette.intensity <= 0) r.vignette.active = false;
    return r;
}

// ---- drawing -----------------------------------------------------------------------------------

namespace detail {
namespace {
// Resolved once at start-up, so the draws pass ids instead of strings. The names have to match the
// shader's.
const PropertyId kMainTex = PropertyToID("_MainTex");
const PropertyId kBloomTex = PropertyToID("_BloomTex");
const PropertyId kTexel = PropertyToID("_MainTex_TexelSize");
const PropertyId kBloomParams = PropertyToID("_BloomParams");
const PropertyId kExposure = PropertyToID("_Exposure");
const PropertyId kLift = PropertyToID("_Lift");
const PropertyId kGamma = PropertyToID("_Gamma");
const PropertyId kGain = PropertyToID("_Gain");
const PropertyId kGrade = PropertyToID("_GradeParams");
const PropertyId kVignetteColor = PropertyToID("_VignetteColor");
const PropertyId kVignetteParams = PropertyToID("_VignetteParams");
const PropertyId kBoxTaps = PropertyToID("_BoxTaps");
const PropertyId kAtlasRect = PropertyToID("_AtlasRect");
// Indices of the shader's passes, so both must keep the same order. Render's test for at least
// four passes follows from kUber being 3.
enum { kPrefilter = 0, kSpread = 1, kUp = 2, kUber = 3 };
} // namespace

// The vertex array is deleted only if gl::Alive still accepts the generation it was made in;
// otherwise its id no longer belongs to a context that can be asked to free it.
PostProcessor::~PostProcessor() {
    if (vao_ && gl::Alive(generation_)) glDeleteVertexArrays(1, &vao_);
}

// Draws one pass of the shader over the whole current viewport. Every pass gets the full set of
// values, whether it reads them or not; `bloom` may be null, and then its texture is not set. A
// program that failed to build draws nothing.
void PostProcessor::Pass(int pass, const std::vector<std::string>& keywords,
                         const std::shared_ptr<Texture>& src, const std::shared_ptr<Texture>& bloom,
                         const PostProfile& p, float boxTaps, const Vec4& atlasRect) {
    gl::Program& prog = gl::GetProgram(*shader_, pass, keywords);
    if (prog.failed) return;
    MaterialPropertyBlock b;
    b.SetTexture(kMainTex, src);
    if (bloom) b.SetTexture(kBloomTex, bloom);
    const float w = static_cast<float>(src->width()), h = static_cast<float>(src->height());
    // For a 480 x 270 source this is (1/480, 1/270, 480, 270): the step between texels in uv, then
    // the size.
    b.SetVector(kTexel, {1.0f / w, 1.0f / h, w, h});
    b.SetVector(kBloomParams, {p.bloom.threshold, p.bloom.knee, p.bloom.intensity, 0});
    b.SetFloat(kExposure, p.tonemapping.active ? p.tonemapping.exposure : 1.0f);
    const auto& g = p.colorGrading;
    b.SetVector(kLift, Vec4(g.lift, 0));
    // Inverted here so the shader need not divide for each pixel: gamma 2 is sent as 0.5. The
    // floor of 0.05 caps the power at 20 and guards profiles filled in by code, which Parse has
    // not checked.
    b.SetVector(kGamma, {1.0f / std::max(g.gamma.x, 0.05f), 1.0f / std::max(g.gamma.y, 0.05f),
                         1.0f / std::max(g.gamma.z, 0.05f), 1});
    b.SetVector(kGain, Vec4(g.gain, 1));
    b.SetVector(kGrade, {g.saturation, g.contrast, 0, 0});
    b.SetColor(kVignetteColor, p.vignette.color);
    b.SetVector(kVignetteParams, {p.vignette.intensity, p.vignette.smoothness, p.vignette.roundness, 0});
    b.SetFloat(kBoxTaps, boxTaps);
    b.SetVector(kAtlasRect, atlasRect);
    const ShaderPass& sp = shader_->passes()[static_cast<size_t>(pass)];
    // The shader's pass decides: with blending on, its output is added to what the target holds,
    // otherwise it replaces it. Set both ways each time, as the pass before may have left the
    // other state.
    if (sp.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    } else {
        glDisable(GL_BLEND);
    }
    glUseProgram(prog.id);
    gl::BindValues(prog, &b, nullptr, ShaderGlobals::Values());
    // No attributes are set up in this vertex array, but a core GL context needs one bound to
    // draw. The corners of the single triangle therefore have to come from the vertex index in the
    // shader.
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Draws nothing and returns 0 while the shader cannot be found or has too few passes; the lookup
// is tried again on the next call. `source` is only read, and is sampled by both the bloom
// prefilter and the composite.
int PostProcessor::Render(const PostProfile& p, const std::shared_ptr<RenderTexture>& source, GLuint dstFbo,
                          int x, int y, int w, int h) {
    if (!shader_) shader_ = Shader::Find("Hidden/Skerrow/PostProcess");
    if (!shader_ || shader_->passes().size() < 4) return 0;
    // An id from an earlier GL generation means nothing in the current one, so the vertex array is
    // made anew and its generation noted for the destructor.
    if (!vao_ || !gl::Alive(generation_)) {
        glCreateVertexArrays(1, &vao_);
        generation_ = gl::Generation();
    }
    // State left by earlier draws could hide or clip the triangle, so it is all set here. Only
    // blending and depth writes are set again at the end; depth test, culling and scissor stay off
    // for the caller.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    int draws = 0;
    std::shared_ptr<RenderTexture> bloom;
    std::shared_ptr<RenderTexture> atlas;
    if (p.bloom.active) {
        // Quarter size (the prefilter's four bilinear taps cover the 4 x 4 texels under each of
        // its pixels): the glow is wide and soft, so its first level need not be finer (a
        // half-size start cost the software rasteriser four times the pixels for the same
        // picture). The wider levels, each half the size of the one before, are drawn straight
        // from it side by side in one atlas, then all added back onto it: three batches of work
        // that wait on each other, where a chain of halvings down and back up waited at each
        // level (~0.3 ms a batch on the CPU).
        const int w0 = std::max(1, source->width() / 4), h0 = std::max(1, source->height() / 4);
        bloom = RenderTexture::GetTemporary({w0, h0, RenderTextureFormat::RGB111110Float, 0});
        bloom->SetFilterMode(FilterMode::Bilinear);
        struct Level {
            int x, w, h, taps;
        };
        // The first level is `bloom` itself, so the atlas holds at most iterations - 1 more. A
        // 1920 x 1080 source with 3 iterations gives a 480 x 270 bloom, then 240 x 135 at x 0 with
        // 2 taps and 120 x 67 at x 242 with 4 taps, in an atlas 364 wide. The taps double as the
        // size halves. A small picture stops early, before a side falls under 2.
        std::vector<Level> levels;
        // Without a gap, a bilinear sample at the edge of one level could mix in texels of its
        // neighbour.
        constexpr int kGap = 2; // texels between the atlas's parts
        int atlasW = 0, lw = w0 / 2, lh = h0 / 2;
        for (int i = 1; i < std::clamp(p.bloom.iterations, 1, 6) && lw >= 2 && lh >= 2; ++i) {
            levels.push_back({atlasW, lw, lh, 1 << i});
            atlasW += lw + kGap;
            lw /= 2;
            lh /= 2;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, bloom->NativeFramebuffer());
        glViewport(0, 0, w0, h0);
        Pass(kPrefilter, {}, source, nullptr, p);
        ++draws;
        if (!levels.empty()) {
            // The first level is the tallest, so its height fits them all.
            atlas = RenderTexture::GetTemporary(
                {atlasW, levels.front().h, RenderTextureFormat::RGB111110Float, 0});
            atlas->SetFilterMode(FilterMode::Bilinear);
            glBindFramebuffer(GL_FRAMEBUFFER, atlas->NativeFramebuffer());
            // Every level is read from `bloom` before `bloom` becomes the target again, because
            // sampling a texture while drawing into it is undefined in GL.
            for (const Level& l : levels) {
                glViewport(l.x, 0, l.w, l.h);
                Pass(kSpread, {}, bloom, nullptr, p, static_cast<float>(l.taps));
                ++draws;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, bloom->NativeFramebuffer());
            glViewport(0, 0, w0, h0);
            const float aw = static_cast<float>(atlasW), ah = static_cast<float>(levels.front().h);
            for (const Level& l : levels) {
                // Stretches one level's part of the atlas over the whole of `bloom`. The rectangle
                // is offset and size as shares of the atlas: x 242, 120 x 67 in 364 x 135 is about
                // (0.66, 0, 0.33, 0.50). The sum relies on this pass being marked as blending in
                // the shader; otherwise each level would overwrite the last.
                Pass(kUp, {}, atlas, nullptr, p, 2.0f,
                     {static_cast<float>(l.x) / aw, 0, static_cast<float>(l.w) / aw,
                      static_cast<float>(l.h) / ah});
                ++draws;
            }
        }
    }
    // The keywords choose a shader variant with just the active effects. With mode None no
    // tonemapping keyword is added, though Pass still sends the exposure.
    std::vector<std::string> kw;
    if (bloom) kw.emplace_back("_BLOOM");
    if (p.tonemapping.active && p.tonemapping.mode == TonemapMode::ACES) kw.emplace_back("_TONEMAP_ACES");
    if (p.tonemapping.active && p.tonemapping.mode == TonemapMode::Filmic) kw.emplace_back("_TONEMAP_FILMIC");
    if (p.colorGrading.active) kw.emplace_back("_GRADING");
    // Per-channel powers are dear per pixel on the CPU: only when a gamma is not 1.
    if (p.colorGrading.active && (p.colorGrading.gamma - Vec3(1, 1, 1)).Length() > 1e-4f)
        kw.emplace_back("_GRADING_GAMMA");
    if (p.vignette.active) kw.emplace_back("_VIGNETTE");
    glBindFramebuffer(GL_FRAMEBUFFER, dstFbo);
    glViewport(x, y, w, h);
    Pass(kUber, kw, source, bloom, p);
    ++draws;
    // The additive passes may have left blending on, and with depth writes off a later depth clear
    // would have no effect.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Released only now, because the composite above still sampled `bloom`.
    if (bloom) RenderTexture::ReleaseTemporary(bloom);
    if (atlas) RenderTexture::ReleaseTemporary(atlas);
    // With 3 iterations on a large enough picture: 1 prefilter, 2 spreads, 2 additions and 1
    // composite, 6 in all.
    return draws;
}

} // namespace detail
} // namespace Skerrow
