//! shader Skerrow/Cloud
//! queue 2900
// Clouds: the camera-near copy of the cloud ring, drawn at the far plane so that everything in
// the scene stands in front of them and only the sky behind. Lit by the sun from the side it
// shines, the sky from above; dim at night.
#include "Core.glsl"
uniform vec4 _Color = vec4(1.0);
uniform float _NightFade = 0.0;
//! pass Forward
//! blend SrcAlpha OneMinusSrcAlpha
//! zwrite off
//! cull off
#ifdef VERTEX
out vec3 v_Normal;
out float v_Height;
void main() {
    vec3 w = ObjectToWorldPos(a_Position);
    v_Normal = ObjectToWorldNormal(a_Normal);
    v_Height = a_Color.r;
    vec4 p = _MatrixVP * vec4(w, 1.0);
    p.z = p.w * 0.99999;
    gl_Position = p;
}
#endif
#ifdef FRAGMENT
in vec3 v_Normal;
in float v_Height;
out vec4 o_Color;
void main() {
    vec3 n = normalize(v_Normal);
    vec3 sun = Linear(_MainLightColor.rgb);
    float wrap = clamp(dot(n, _MainLightDirection.xyz) * 0.6 + 0.4, 0.0, 1.0);
    vec3 sky = AmbientLight(n);
    vec3 c = Linear(_Color.rgb) * (sky * 0.9 + sun * wrap * 0.85) * mix(0.7, 1.0, v_Height);
    c *= 1.0 - 0.6 * _NightFade;
    o_Color = vec4(ToDisplay(c), _Color.a);
}
#endif
