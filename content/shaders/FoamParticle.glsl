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
out float v_Seed;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    v_Seed = a_UV2.y; // the patch's own random turn: each patch gets its own outline
    gl_Position = _MatrixVP * vec4(ParticleVertexFlat(), 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_UV;
in vec4 v_Color;
in float v_Seed;
out vec4 o_Color;
void main() {
    float r2 = dot(v_UV, v_UV);
    if (r2 > 1.0) discard;
    // A ragged, soft rim: the sea turns foam amounts into froth with a threshold, so a plain
    // falloff still drew a hard-edged white plate. A few low lobes with phases of the patch's
    // own make a blob; one strong lobe count made every patch the same star.
    float a = atan(v_UV.y, v_UV.x);
    float wobble = 0.09 * sin(2.0 * a + 5.3 * v_Seed) + 0.07 * sin(3.0 * a + 2.1 + 3.7 * v_Seed) +
                   0.04 * sin(5.0 * a + 4.4 + 7.9 * v_Seed);
    float edge = 1.0 - smoothstep(0.15, 0.95, sqrt(r2) * (1.0 + wobble));
    o_Color = vec4(edge * edge * v_Color.a, 0.0, 0.0, 0.0);
}
#endif
