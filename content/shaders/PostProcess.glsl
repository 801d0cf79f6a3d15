//! shader Hidden/Skerrow/PostProcess
// The post-processing stack: bloom's levels (the bright parts at a quarter of the size, then ever
// wider boxes of them, added back onto it), then one pass that adds the bloom, exposes, tonemaps,
// grades and darkens the corners.
//! keywords _BLOOM _TONEMAP_ACES _TONEMAP_FILMIC _GRADING _GRADING_GAMMA _VIGNETTE
uniform sampler2D _MainTex;
uniform sampler2D _BloomTex;
uniform vec4 _MainTex_TexelSize;      // 1/w, 1/h, w, h of _MainTex
uniform vec4 _BloomParams;            // threshold, soft knee, intensity, unused
uniform float _Exposure;
uniform vec4 _Lift;                   // rgb, added in the shadows
uniform vec4 _Gamma;                  // rgb exponents' reciprocals
uniform vec4 _Gain;                   // rgb multipliers
uniform vec4 _GradeParams;            // saturation, contrast, unused, unused
uniform vec4 _VignetteColor;
uniform vec4 _VignetteParams;         // intensity, smoothness, roundness, unused
uniform float _BoxTaps = 2.0;         // Spread: bilinear taps along each side of its box
uniform vec4 _AtlasRect = vec4(0.0, 0.0, 1.0, 1.0); // Up: the level's part of _MainTex (offset, size)

#ifdef VERTEX
out vec2 v_UV;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    v_UV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_UV;
out vec4 o_Color;

// The scene's colours are gamma 2 (as Core.glsl's Linear); the stack works in linear light.
vec3 ToLinear(vec3 c) { return c * c; }
// Four bilinear taps: a 4x4 box, enough for a chain of halvings.
vec3 Box4(vec2 uv) {
    vec4 d = _MainTex_TexelSize.xyxy * vec4(-1.0, -1.0, 1.0, 1.0);
    return 0.25 * (texture(_MainTex, uv + d.xy).rgb + texture(_MainTex, uv + d.zy).rgb +
                   texture(_MainTex, uv + d.xw).rgb + texture(_MainTex, uv + d.zw).rgb);
}
#endif

//! pass Prefilter
//! ztest always
//! zwrite off
//! cull off
#ifdef FRAGMENT
void main() {
    vec3 c = ToLinear(Box4(v_UV)) * _Exposure;
    float br = max(c.r, max(c.g, c.b));
    float knee = _BloomParams.x * _BloomParams.y + 1e-4;
    float soft = clamp(br - _BloomParams.x + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee);
    float w = max(soft, br - _BloomParams.x) / max(br, 1e-4);
    o_Color = vec4(c * w, 1.0);
}
#endif

//! pass Spread
//! ztest always
//! zwrite off
//! cull off
#ifdef FRAGMENT
// One level of the bloom straight from the quarter-size one: a box of n x n bilinear taps two
// texels apart (each the mean of 2 x 2 texels), so every bright texel under it counts. The levels
// are small, so the taps cost little; on a software rasteriser what costs is each batch of work
// that waits for the one before it, and a chain of halvings waited at every level.
void main() {
    int n = int(_BoxTaps);
    vec2 step = 2.0 * _MainTex_TexelSize.xy;
    vec2 first = v_UV - 0.5 * float(n - 1) * step;
    vec3 sum = vec3(0.0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            sum += texture(_MainTex, first + vec2(x, y) * step).rgb;
    o_Color = vec4(sum / float(n * n), 1.0);
}
#endif

//! pass Up
//! ztest always
//! zwrite off
//! cull off
//! blend One One
#ifdef FRAGMENT
// A level from its part of the atlas, smoothed by four bilinear taps a texel either side (kept
// inside its part, so the neighbouring level does not bleed in), added onto the quarter-size one.
void main() {
    vec2 lo = _AtlasRect.xy + 0.5 * _MainTex_TexelSize.xy, hi = _AtlasRect.xy + _AtlasRect.zw - 0.5 * _MainTex_TexelSize.xy;
    vec2 uv = _AtlasRect.xy + v_UV * _AtlasRect.zw;
    vec4 d = _MainTex_TexelSize.xyxy * vec4(-1.0, -1.0, 1.0, 1.0);
    vec3 c = texture(_MainTex, clamp(uv + d.xy, lo, hi)).rgb + texture(_MainTex, clamp(uv + d.zy, lo, hi)).rgb +
             texture(_MainTex, clamp(uv + d.xw, lo, hi)).rgb + texture(_MainTex, clamp(uv + d.zw, lo, hi)).rgb;
    o_Color = vec4(0.25 * c, 1.0);
}
#endif

//! pass Uber
//! ztest always
//! zwrite off
//! cull off
#ifdef FRAGMENT
vec3 Aces(vec3 x) { // a fitted filmic curve of the academy's reference transform
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
vec3 Filmic(vec3 x) { // a shoulder and toe curve, white point at 11.2
    const float A = 0.22, B = 0.30, C = 0.10, D = 0.20, E = 0.01, F = 0.30;
    vec3 y = ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
    const float W = 11.2;
    float w = ((W * (A * W + C * B) + D * E) / (W * (A * W + B) + D * F)) - E / F;
    return clamp(y / w, 0.0, 1.0);
}
void main() {
    vec3 c = ToLinear(max(texture(_MainTex, v_UV).rgb, 0.0)) * _Exposure;
#ifdef _BLOOM
    c += texture(_BloomTex, v_UV).rgb * _BloomParams.z;
#endif
#if defined(_TONEMAP_ACES)
    c = Aces(c);
#elif defined(_TONEMAP_FILMIC)
    c = Filmic(c * 2.0);
#else
    c = clamp(c, 0.0, 1.0);
#endif
    c = sqrt(c);
#ifdef _GRADING
    c = max(c * _Gain.rgb + _Lift.rgb * (1.0 - c), 0.0);
#ifdef _GRADING_GAMMA
    c = pow(c, _Gamma.rgb);
#endif
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(luma), c, _GradeParams.x);
    c = (c - 0.5) * _GradeParams.y + 0.5;
#endif
#ifdef _VIGNETTE
    vec2 d = (v_UV - 0.5) * vec2(_MainTex_TexelSize.z / _MainTex_TexelSize.w, 1.0) * _VignetteParams.z;
    float v = pow(clamp(1.0 - dot(d, d) * _VignetteParams.x, 0.0, 1.0), _VignetteParams.y * 4.0);
    c = mix(_VignetteColor.rgb, c, v);
#endif
    o_Color = vec4(clamp(c, 0.0, 1.0), 1.0);
}
#endif
