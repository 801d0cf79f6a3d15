//! shader Skerrow/Marker
// Course markers: vertex colour red takes the gate's colour ("_Color"), green white, blue dark.
// Lit, with a share of unlit colour so a marker reads from every side and far off; the banner
// (uv in 0..1) shows a chequer when "_Chequer" is 1, else a stripe of the gate's colour.
//! keywords _MAIN_LIGHT_SHADOWS
#include "Core.glsl"
uniform vec4 _Color = vec4(1.0, 0.92, 0.02, 1.0);
uniform float _Chequer = 0.0;
uniform float _Emission = 0.45;
//! pass Forward
#ifdef VERTEX
out vec3 v_World;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_World = ObjectToWorldPos(a_Position);
    v_Normal = ObjectToWorldNormal(a_Normal);
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = _MatrixVP * vec4(v_World, 1.0);
}
#endif
#ifdef FRAGMENT
in vec3 v_World;
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    vec3 white = vec3(0.95), dark = vec3(0.08, 0.09, 0.1);
    vec3 albedo = _Color.rgb * v_Color.r + white * v_Color.g + dark * v_Color.b;
    float emission = _Emission * (v_Color.r + v_Color.g * 0.6);
    if (v_UV.x >= 0.0) {
        if (_Chequer > 0.5) {
            vec2 cell = floor(v_UV * vec2(16.0, 2.0));
            albedo = mod(cell.x + cell.y, 2.0) < 0.5 ? vec3(0.04) : white;
        } else {
            albedo = abs(v_UV.y - 0.5) < 0.22 ? _Color.rgb : white;
        }
        emission = _Emission;
    }
    vec3 n = normalize(v_Normal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec3 c = LightSurface(albedo, n, v_World, 0.4, 0.25);
    c = mix(c, Linear(albedo) * 1.1, emission);
    o_Color = vec4(ToDisplay(ApplyFog(c, v_World)), 1.0);
}
#endif
//! pass ShadowCaster
//! colormask 0
#ifdef VERTEX
void main() { gl_Position = _MatrixVP * vec4(ObjectToWorldPos(a_Position), 1.0); }
#endif
#ifdef FRAGMENT
void main() {}
#endif
