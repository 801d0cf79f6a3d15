//! shader Skerrow/Sky
//! queue Background
// The procedural sky: a clear tropical gradient, a haze band at the horizon and the sun.
#include "Core.glsl"
uniform vec4 _Tint = vec4(1.0);
uniform float _Exposure = 1.0;
uniform float _SunSize = 0.035;
uniform float _NightFade = 0.0;
uniform float _Rotation = 85.0; // degrees the star field is turned about the vertical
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
    vec3 sky = SkyGradient(d);
    float mu = max(dot(d, l), 0.0);
    vec3 sunColor = Linear(_MainLightColor.rgb);
    sky += sunColor * (pow(mu, 8.0) * 0.25 + pow(mu, 64.0) * 0.35);
    float disc = smoothstep(1.0 - _SunSize * 0.02, 1.0 - _SunSize * 0.015, mu);
    sky += sunColor * disc * 4.0;
    sky *= _Tint.rgb * _Exposure * (1.0 - 0.85 * _NightFade);
    // Stars come out as the night fades in, on a field that turns with the time of day.
    if (_NightFade > 0.01 && d.y > 0.0) {
        float a = radians(_Rotation);
        vec3 r = vec3(d.x * cos(a) - d.z * sin(a), d.y, d.x * sin(a) + d.z * cos(a));
        vec2 cell = floor(vec2(atan(r.z, r.x) * 200.0, r.y * 200.0));
        float star = step(0.993, Hash12(cell)) * smoothstep(0.05, 0.3, d.y);
        sky += vec3(0.8, 0.85, 1.0) * star * _NightFade * 0.6;
    }
    o_Color = vec4(ToDisplay(sky), 1.0);
}
#endif
