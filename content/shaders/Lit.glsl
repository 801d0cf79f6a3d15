//! shader Skerrow/Lit
// Plain lit surfaces: _Color times _MainTex times vertex colour, sun and sky light, shadows, fog.
//! keywords _MAIN_LIGHT_SHADOWS
#include "Core.glsl"
uniform vec4 _Color = vec4(1.0);
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST = vec4(1.0, 1.0, 0.0, 0.0);
uniform float _Glossiness = 0.3;
uniform float _Specular = 0.2;
//! pass Forward
#ifdef VERTEX
out vec3 v_World;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_World = ObjectToWorldPos(a_Position);
    v_Normal = ObjectToWorldNormal(a_Normal);
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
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
    vec4 albedo = _Color * texture(_MainTex, v_UV) * v_Color;
    vec3 n = normalize(v_Normal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec3 c = LightSurfaceAO(albedo.rgb, n, v_World, _Glossiness, _Specular, SkyVisibility(v_World));
    o_Color = vec4(ToDisplay(ApplyFog(c, v_World)), albedo.a);
}
#endif
