//! shader Hidden/Skerrow/Caustics
//! queue Transparent
//! keywords _DEBUG
// Caustics found from the water plane: each pixel of the quad follows its view ray down to the
// bed of the top-down sea-bed capture ("_WaterDepthMap"), and there, under the water, it is
// multiplied by the caustic pattern projected along the sun ("_MainLightDir"). Elsewhere the
// factor is exactly 1. The camera's own depth is not read: reading it would make the drawing
// wait for the whole opaque scene halfway through the frame.
// The game's own bed lights itself (Terrain.glsl with _CAUSTICS) without this pass over the whole
// sea; the quad is the debug view, and serves a bed drawn with any other shader.
// The blend doubles the product, so the shader writes half the factor.
#include "Core.glsl"
#include "CausticPattern.glsl"
uniform sampler2D _WaterDepthMap;
uniform vec4 _MirethWater_DepthCamParams; // (depth camera y, half size, 0, 0); 0: no capture
uniform mat4 _MainLightDir;
uniform float _Size = 0.25;
uniform float _BlendDistance = 3.0;
//! texture _WaterDepthMap white
//! texture _CausticMap grey
//! pass Caustics
//! blend [_SrcBlend] [_DstBlend]
//! zwrite off
//! ztest lequal
//! cull off
#ifdef VERTEX
out vec3 v_World;
void main() {
    v_World = ObjectToWorldPos(a_Position);
    gl_Position = _MatrixVP * vec4(v_World, 1.0);
}
#endif
#ifdef FRAGMENT
in vec3 v_World;
out vec4 o_Color;
// How far below the surface the captured bed lies at xz; very deep outside the capture.
float BedBelow(vec2 xz) {
    vec2 duv = xz / (2.0 * max(_MirethWater_DepthCamParams.y, 1.0)) + 0.5;
    if (_MirethWater_DepthCamParams.y <= 0.0 || any(lessThanEqual(duv, vec2(0.0))) || any(greaterThanEqual(duv, vec2(1.0))))
        return 1e4;
    float dm = textureLod(_WaterDepthMap, duv, 0.0).r;
    float far = _MaxDepth + 4.0;
    return _WaveHeight - (_MirethWater_DepthCamParams.x - (0.01 + dm * (far - 0.01)));
}
void main() {
    // s: metres down from the quad along the view ray; f(s) > 0 while the ray is above the bed.
    vec3 ray = v_World - _WorldSpaceCameraPos.xyz;
    float reach = _MaxDepth * 0.5; // deeper than this there are no caustics to find
    float top = _WaveHeight - v_World.y;
    float s = -1.0;
    if (ray.y < 0.0) {
        vec2 down = ray.xz / -ray.y; // sideways per metre down
        float f0 = BedBelow(v_World.xz) - top;
        // Steps fine near the surface, where caustics are strongest, then coarser; a shelf's
        // edge may lie between the bed the ray meets and where the last step lands, so every
        // step is taken until one is under the bed.
        float sa = 0.0, fa = f0, sb = -1.0, fb = 0.0;
        if (f0 <= 0.0) {
            s = 0.0;
        } else {
            for (int i = 1; i <= 6; ++i) {
                float si = reach * float(i * i) / 36.0;
                float fi = BedBelow(v_World.xz + down * si) - top - si;
                if (fi <= 0.0) {
                    sb = si;
                    fb = fi;
                    break;
                }
                sa = si;
                fa = fi;
            }
        }
        if (sb > 0.0) {
            // The crossing by a straight line between the two steps, then once more from there.
            s = sa + (sb - sa) * fa / max(fa - fb, 1e-4);
            float fs = BedBelow(v_World.xz + down * s) - top - s;
            if (fs > 0.0)
                s = s + (sb - s) * fs / max(fs - fb, 1e-4);
            else
                s = sa + (s - sa) * fa / max(fa - fs, 1e-4);
        }
    }
    float mask = 0.0;
    vec3 world = vec3(0.0);
    float below = 0.0;
    if (s >= 0.0) {
        vec2 xz = v_World.xz + ray.xz / -ray.y * s;
        world = vec3(xz.x, v_World.y - s, xz.y);
        // Below the surface, fading in over the blend distance and out towards the visibility depth.
        below = _WaveHeight - world.y;
        mask = CausticMask(below, _BlendDistance);
    }
    // Above the water and in the deep, most of the screen, the factor is 1: no pattern to read.
    if (mask <= 0.0) {
#ifdef _DEBUG
        o_Color = vec4(0.0, 0.0, 0.0, 1.0);
#else
        o_Color = vec4(0.5, 0.5, 0.5, 1.0);
#endif
        return;
    }
    float c = CausticPattern(world, below, _Size, mat3(_MainLightDir));
#ifdef _DEBUG
    o_Color = vec4(vec3(c) * mask, 1.0);
#else
    // Blended as twice the product with the scene's colour: half the factor, so it may exceed 1.
    o_Color = vec4(0.5 * CausticFactor(c, mask), 1.0);
#endif
}
#endif
