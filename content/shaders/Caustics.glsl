//! shader Hidden/Skerrow/Caustics
//! queue Transparent
//! keywords _DEBUG
// Caustics on the sea bed: every pixel of the scene behind the quad is put back in the world
// with the scene depth and "_InvViewProjection", and under the water it is multiplied by the
// caustic texture projected along the sun ("_MainLightDir"). Elsewhere the factor is exactly 1.
// The blend doubles the product, so the shader writes half the factor.
#include "Core.glsl"
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CausticMap;
uniform mat4 _InvViewProjection;
uniform mat4 _MainLightDir;
uniform float _Size = 0.25;
uniform float _BlendDistance = 3.0;
uniform float _WaveHeight;
uniform float _MaxDepth = 40.0;
//! texture _CameraDepthTexture white
//! texture _CausticMap grey
//! pass Caustics
//! blend [_SrcBlend] [_DstBlend]
//! zwrite off
//! ztest lequal
//! cull off
#ifdef VERTEX
void main() { gl_Position = _MatrixVP * vec4(ObjectToWorldPos(a_Position), 1.0); }
#endif
#ifdef FRAGMENT
out vec4 o_Color;
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float depth = texture(_CameraDepthTexture, uv).r;
    vec4 w = _InvViewProjection * vec4(uv * 2.0 - 1.0, depth, 1.0);
    vec3 world = w.xyz / w.w;
    // Below the surface, fading in over the blend distance and out towards the visibility depth.
    float below = _WaveHeight - world.y;
    float mask = clamp(below / max(_BlendDistance, 1e-3), 0.0, 1.0) * (1.0 - clamp(below / _MaxDepth, 0.0, 1.0));
    if (depth >= 1.0) mask = 0.0;
    // Strongest a couple of metres down, gone well before the visibility depth.
    mask *= 1.0 - smoothstep(2.0, _MaxDepth * 0.5, below);
    // Above the water and in the deep, most of the screen, the factor is 1: no pattern to read.
    if (mask <= 0.0) {
#ifdef _DEBUG
        o_Color = vec4(0.0, 0.0, 0.0, 1.0);
#else
        o_Color = vec4(0.5, 0.5, 0.5, 1.0);
#endif
        return;
    }
    mat3 light = mat3(_MainLightDir);
    vec3 ls = world * light; // into the light's frame (its rotation's transpose)
    float t = _Time.y;
    vec2 p = ls.xy * _Size;
    // The pattern ripples as the waves above it pass (a slow, metre-long wobble), and two layers
    // drift apart so the filaments meet, part and gather; deeper down it is softer and fainter.
    p += 0.012 * sin(p.yx * 25.0 + t * vec2(0.9, 0.7));
    float soft = clamp(below * 0.3, 0.0, 3.0); // mip bias: a blurrier pattern deeper down
    float c1 = texture(_CausticMap, p + vec2(t * 0.021, t * 0.013), soft).r;
    float c2 = texture(_CausticMap, p * 1.31 + vec2(-t * 0.017, t * 0.024), soft).r;
    float c = 0.5 * (c1 + c2) + c1 * c2;
    vec3 caustic = vec3(0.8) + vec3(1.0, 1.06, 1.03) * c * 0.95; // about 1 on average: a dim floor, bright lines
#ifdef _DEBUG
    o_Color = vec4(vec3(c) * mask, 1.0);
#else
    // Blended as twice the product with the scene's colour: half the factor, so it may exceed 1.
    o_Color = vec4(0.5 * mix(vec3(1.0), caustic, mask), 1.0);
#endif
}
#endif
