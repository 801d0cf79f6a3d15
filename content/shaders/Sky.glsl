//! shader Skerrow/Sky
//! queue Background
// The procedural sky: a clear tropical gradient, a haze band at the horizon and the sun.
#include "Core.glsl"
uniform vec4 _Tint = vec4(1.0);
uniform float _Exposure = 1.0;
uniform float _SunSize = 0.035;
uniform float _NightFade = 0.0;
//! pass Sky
//! ztest lequal
//! zwrite off
//! cull off
#ifdef VERTEX
out vec3 v_Dir;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vec4 far = _MatrixInvVP * vec4(p, 1.0, 1.0);
    v_Dir = far.xyz / far.w - _WorldSpaceCameraPos.xyz;
    gl_Position = vec4(p, 1.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec3 v_Dir;
out vec4 o_Color;
void main() {
    vec3 d = normalize(v_Dir);
    vec3 l = normalize(_MainLightDirection.xyz);
    float h = d.y;
    vec3 zenith = Linear(vec3(0.22, 0.50, 0.86));
    vec3 horizon = Linear(vec3(0.72, 0.86, 0.96));
    vec3 below = Linear(vec3(0.40, 0.58, 0.70));
    vec3 sky = h >= 0.0 ? mix(horizon, zenith, pow(h, 0.45)) : mix(horizon, below, clamp(-h * 4.0, 0.0, 1.0));
    float mu = max(dot(d, l), 0.0);
    vec3 sunColor = Linear(_MainLightColor.rgb);
    sky += sunColor * (pow(mu, 8.0) * 0.25 + pow(mu, 64.0) * 0.35);
    float disc = smoothstep(1.0 - _SunSize * 0.02, 1.0 - _SunSize * 0.015, mu);
    sky += sunColor * disc * 4.0;
    sky *= _Tint.rgb * _Exposure * (1.0 - 0.85 * _NightFade);
    o_Color = vec4(ToDisplay(sky), 1.0);
}
#endif
