//! shader Skerrow/Sky
//! queue Background
//! keywords _STARS
// The procedural sky: a clear tropical gradient, the sun, and a haze at the horizon in the fog's
// colour.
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
uniform mat4 _MatrixInvV;
out vec3 v_Dir;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    // The view ray through this corner from the projection's x, y and w rows alone: the mirror
    // camera's oblique near plane rewrites the depth row, and with it where the far plane lies,
    // which would bend rays taken from far-plane points.
    float w = _MatrixP[2][3]; // view-space z of a point at clip w = 1 (-1: the view looks down -z)
    vec3 ray = vec3((p.x - _MatrixP[2][0] * w) / _MatrixP[0][0], (p.y - _MatrixP[2][1] * w) / _MatrixP[1][1], w);
    v_Dir = mat3(_MatrixInvV) * ray;
    gl_Position = vec4(p, 1.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec3 v_Dir;
out vec4 o_Color;
void main() {
    vec3 d = normalize(v_Dir);
    vec3 l = normalize(_MainLightDirection.xyz);
    // The haze: towards the horizon the sky turns into the fog's colour, all of it at and below
    // the horizon, where the sea's far edge fades into the same fog: sky and sea meet without a
    // band, at every time of day.
    vec3 fog = Linear(_FogColor.rgb);
    // Below the horizon's glow band the sky is the fog alone (the sun's glow, disc and stars are
    // all gone by then); most of those pixels lie under the sea, so they skip the rest.
    if (d.y <= -0.03) {
        o_Color = vec4(ToDisplay(fog), 1.0);
        return;
    }
    vec3 sky = SkyGradient(d) * _Tint.rgb * _Exposure * (1.0 - 0.85 * _NightFade);
    float above = max(d.y, 0.0);
    float haze = exp(-above * 11.0) * 0.85 + 0.15 * exp(-above * 3.0);
    sky = mix(sky, fog, d.y <= 0.0 ? 1.0 : haze);
    // The sun: a glow round it (wider in the haze) and its disc with a soft, slightly darker
    // limb, both gone below the horizon.
    float mu = max(dot(d, l), 0.0);
    vec3 sunColor = Linear(_MainLightColor.rgb);
    float upSun = smoothstep(-0.03, 0.02, d.y);
    sky += sunColor * (pow(mu, 8.0) * (0.2 + 0.2 * haze) + pow(mu, 64.0) * 0.35) * upSun;
    float rim = 1.0 - _SunSize * 0.015, edge = 1.0 - _SunSize * 0.02;
    float disc = smoothstep(edge, rim, mu);
    float limb = 0.8 + 0.2 * smoothstep(rim, 1.0, mu);
    // The disc keeps the light's hue (orange low down) instead of burning out to white.
    vec3 discColor = sunColor / max(max(sunColor.r, sunColor.g), max(sunColor.b, 1e-3)) * 1.7;
    sky = mix(sky, discColor, disc * limb * smoothstep(-0.004, 0.004, d.y));
    // Stars come out as the night fades in, on a field that turns with the time of day, and hide
    // in the haze. By day they are compiled out: the software rasteriser would work the field
    // out for every sky pixel, stars or not.
#ifdef _STARS
    if (_NightFade > 0.01 && d.y > 0.0) {
        float a = radians(_Rotation);
        vec3 r = vec3(d.x * cos(a) - d.z * sin(a), d.y, d.x * sin(a) + d.z * cos(a));
        vec2 cell = floor(vec2(atan(r.z, r.x) * 200.0, r.y * 200.0));
        float star = step(0.993, Hash12(cell)) * smoothstep(0.05, 0.3, d.y);
        sky += vec3(0.8, 0.85, 1.0) * star * _NightFade * 0.6 * (1.0 - haze);
    }
#endif
    o_Color = vec4(ToDisplay(sky), 1.0);
}
#endif
