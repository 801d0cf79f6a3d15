//! shader Skerrow/WakeLine
//! queue Transparent
// A boat's wake: written into the water-effects map as foam, brightest along the middle of the
// strip and fading with the line colour's alpha (the points' age), so the sea draws it as foam.
#include "Core.glsl"
#include "Line.glsl"
uniform float _FoamStrength = 0.6;
//! pass WaterFX
//! blend One One
//! zwrite off
//! ztest always
//! cull off
#ifdef VERTEX
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = _MatrixVP * vec4(LineVertexWorld(), 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    float across = v_UV.y * 2.0 - 1.0;
    // Broken edges: the foam thins in patches along the trail.
    float breakup = 0.65 + 0.35 * ValueNoise(vec2(v_UV.x * 0.9, v_UV.y * 3.0));
    float f = (1.0 - across * across) * v_Color.a * breakup * _FoamStrength;
    o_Color = vec4(f, 0.0, 0.0, 0.0);
}
#endif
