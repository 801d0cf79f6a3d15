//! shader Skerrow/Vegetation
// Trees and grass: vertex colour (trunk and leaves) with the leaves turned round the colour wheel
// by "_Hue", swaying in the wind by height (vertex colour alpha: 0 at the root, 1 at the tips),
// each plant out of step with the others by its own "_Position".
//! keywords _MAIN_LIGHT_SHADOWS
#include "Core.glsl"
uniform vec4 _Color = vec4(1.0);
uniform float _Hue = 0.0;
uniform vec4 _Position;
uniform float _Sway = 0.12;
//! pass Forward
//! cull off
#ifdef VERTEX
out vec3 v_World;
out vec3 v_Normal;
out vec4 v_Color;
void main() {
    vec3 w = ObjectToWorldPos(a_Position);
    float phase = dot(_Position.xz, vec2(0.37, 0.21));
    float bend = a_Color.a * a_Color.a * _Sway;
    w.xz += vec2(sin(_Time.y * 1.3 + phase), cos(_Time.y * 0.9 + phase * 1.7)) * bend;
    v_World = w;
    v_Normal = ObjectToWorldNormal(a_Normal);
    v_Color = a_Color;
    gl_Position = _MatrixVP * vec4(w, 1.0);
}
#endif
#ifdef FRAGMENT
in vec3 v_World;
in vec3 v_Normal;
in vec4 v_Color;
out vec4 o_Color;
// Turns a colour about the grey axis by `turns` of the colour wheel.
vec3 HueShift(vec3 c, float turns) {
    const vec3 k = vec3(0.57735);
    float a = turns * 6.2831853;
    float cs = cos(a);
    return c * cs + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cs);
}
void main() {
    vec3 albedo = _Color.rgb * v_Color.rgb;
    // Leaves (the greener vertices) take the hue; trunks keep their brown.
    float leaf = clamp((v_Color.g - v_Color.r) * 4.0, 0.0, 1.0);
    albedo = mix(albedo, clamp(HueShift(albedo, (_Hue - 0.5) * 0.12), 0.0, 1.0), leaf);
    vec3 n = normalize(v_Normal);
    vec3 c = LightDiffuseAO(albedo, n, v_World, SkyVisibility(v_World));
    o_Color = vec4(ToDisplay(ApplyFog(c, v_World)), 1.0);
}
#endif
