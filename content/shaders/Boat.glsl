//! shader Skerrow/Boat
// Boats in their livery: vertex colour red marks the primary colour ("_Color1"), green the trim
// ("_Color2") and blue the neutral parts ("_BaseColor": deck, glass, rubber); alpha shades the
// chosen colour. Glossy paint.
//! keywords _MAIN_LIGHT_SHADOWS
#include "Core.glsl"
uniform vec4 _Color1 = vec4(0.9, 0.2, 0.1, 1.0);
uniform vec4 _Color2 = vec4(0.95, 0.95, 0.95, 1.0);
uniform vec4 _BaseColor = vec4(0.85, 0.85, 0.82, 1.0);
uniform float _Glossiness = 0.75;
uniform float _Specular = 0.6;
//! pass Forward
#ifdef VERTEX
out vec3 v_World;
out vec3 v_Normal;
out vec4 v_Color;
void main() {
    v_World = ObjectToWorldPos(a_Position);
    v_Normal = ObjectToWorldNormal(a_Normal);
    v_Color = a_Color;
    gl_Position = _MatrixVP * vec4(v_World, 1.0);
}
#endif
#ifdef FRAGMENT
in vec3 v_World;
in vec3 v_Normal;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    // No colour stream reads white: the whole boat in the primary colour.
    vec3 w = all(greaterThan(v_Color.rgb, vec3(0.99))) ? vec3(1.0, 0.0, 0.0)
                                                       : v_Color.rgb / max(v_Color.r + v_Color.g + v_Color.b, 1e-3);
    vec3 albedo = (_Color1.rgb * w.r + _Color2.rgb * w.g + _BaseColor.rgb * w.b) * v_Color.a; // alpha: shade
    vec3 n = normalize(v_Normal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec3 c = LightSurface(albedo, n, v_World, _Glossiness, _Specular);
    o_Color = vec4(ToDisplay(ApplyFog(c, v_World)), 1.0);
}
#endif
