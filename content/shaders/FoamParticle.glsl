//! shader Skerrow/FoamParticle
//! queue Transparent
// Foam patches (under a boat, round a buoy): flat discs written into the water-effects map, so
// the sea draws them as foam.
#include "Core.glsl"
#include "Particle.glsl"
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
    gl_Position = _MatrixVP * vec4(ParticleVertexFlat(), 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    float r2 = dot(v_UV, v_UV);
    if (r2 > 1.0) discard;
    // A ragged, soft rim: the sea turns foam amounts into froth with a threshold, so a plain
    // falloff still drew a hard-edged white plate.
    float wobble = 0.16 * sin(7.0 * atan(v_UV.y, v_UV.x) + 3.1 * v_Color.r) +
                   0.08 * sin(13.0 * atan(v_UV.y, v_UV.x) + 1.7);
    float edge = 1.0 - smoothstep(0.15, 0.95, sqrt(r2) * (1.0 + wobble));
    o_Color = vec4(edge * edge * v_Color.a, 0.0, 0.0, 0.0);
}
#endif
