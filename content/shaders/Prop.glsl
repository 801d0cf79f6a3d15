//! shader Skerrow/Prop
// Painted props (buoys, windsurfers, the lighthouse, the pier): vertex colours, sun and sky light,
// shadows and fog. Vertices with colour alpha below 0.5 are lamps: a dull lens by day that glows
// as "_NightFade" rises. Back faces are culled: every prop is closed, or two-faced where thin (the
// sails), so they never show, and the rasteriser need not set them up.
//! keywords _MAIN_LIGHT_SHADOWS
#include "Core.glsl"
uniform vec4 _Color = vec4(1.0);
uniform float _NightFade = 0.0;
uniform float _Glow = 3.0;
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
    vec3 albedo = _Color.rgb * v_Color.rgb;
    vec3 n = normalize(v_Normal);
    float lamp = v_Color.a < 0.5 ? 1.0 : 0.0;
    vec3 c = LightSurfaceAO(albedo * (1.0 - 0.4 * lamp), n, v_World, 0.4, 0.2 + 0.5 * lamp, SkyVisibility(v_World));
    c += Linear(albedo) * lamp * _Glow * _NightFade;
    o_Color = vec4(ToDisplay(ApplyFog(c, v_World)), 1.0);
}
#endif
