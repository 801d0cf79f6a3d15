//! shader Skerrow/Spray
//! queue Transparent
// Soft round particles (spray, sparkles), lit by the sky and the sun, in the fog.
#include "Core.glsl"
#include "Particle.glsl"
uniform float _Emission = 0.0; // self-lit share, for lamps' glow
//! pass Forward
//! blend SrcAlpha OneMinusSrcAlpha
//! zwrite off
//! cull off
#ifdef VERTEX
out vec2 v_UV;
out vec4 v_Color;
out vec3 v_World;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    v_World = ParticleVertexWorld();
    gl_Position = _MatrixVP * vec4(v_World, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_UV;
in vec4 v_Color;
in vec3 v_World;
out vec4 o_Color;
void main() {
    float r2 = dot(v_UV, v_UV);
    if (r2 > 1.0) discard;
    float a = (1.0 - r2) * (1.0 - r2) * v_Color.a;
    vec3 light = AmbientLight(vec3(0.0, 1.0, 0.0)) + Linear(_MainLightColor.rgb) * 0.8;
    vec3 c = Linear(v_Color.rgb) * mix(light, vec3(1.0), _Emission);
    o_Color = vec4(ToDisplay(ApplyFog(c, v_World)), a);
}
#endif
