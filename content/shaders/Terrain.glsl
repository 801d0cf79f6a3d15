//! shader Skerrow/Terrain
// The island and its sea bed: sand at the water's edge and under it, grass above, rock on steep
// slopes, with noise so that nothing looks tiled. A mesh with vertex colours gives its own ground
// colours; the shader then only adds the noise and the rock on steep slopes.
//! keywords _MAIN_LIGHT_SHADOWS
#include "Core.glsl"
uniform vec4 _Color = vec4(1.0);
uniform float _SandHeight = 1.8;  // metres above the water where grass begins
uniform float _WaterLevel = 0.0;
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
    vec3 n = normalize(v_Normal);
    vec2 p = v_World.xz;
    float noise = ValueNoise(p * 0.35) * 0.6 + ValueNoise(p * 1.7) * 0.4;
    float h = v_World.y - _WaterLevel;
    vec3 wetSand = vec3(0.62, 0.55, 0.40);
    vec3 sand = vec3(0.90, 0.82, 0.62);
    vec3 grass = mix(vec3(0.30, 0.52, 0.18), vec3(0.45, 0.60, 0.22), noise);
    vec3 rock = mix(vec3(0.46, 0.43, 0.38), vec3(0.58, 0.55, 0.50), noise);
    vec3 bed = mix(vec3(0.80, 0.74, 0.56), vec3(0.62, 0.60, 0.48), smoothstep(-2.0, -20.0, h));
    // Grass begins at a height that wanders with large and small noise and climbs on slopes, over
    // a wide blend: the coarse mesh's linear heights would otherwise draw its triangles' edges.
    float broad = ValueNoise(p * 0.045);
    float slope = 1.0 - n.y;
    float edge = _SandHeight + (broad - 0.5) * 2.2 + (noise - 0.5) * 0.9 + slope * 3.0;
    vec3 albedo = h < -0.2 ? bed : mix(wetSand, sand, smoothstep(-0.2, 0.4, h));
    // Dune ripples on the dry sand.
    albedo *= 1.0 - 0.06 * smoothstep(0.4, 1.0, h) * sin(dot(p, vec2(0.9, 0.5)) + broad * 6.0);
    float grassShare = smoothstep(edge - 0.9, edge + 0.9, h + (ValueNoise(p * 3.1) - 0.5) * 0.5);
    albedo = mix(albedo, grass, grassShare);
    float steep = 1.0 - smoothstep(0.62, 0.8, n.y);
    albedo = mix(albedo, rock, steep * step(0.3, h));
    if (!all(greaterThan(v_Color.rgb, vec3(0.99)))) albedo = mix(v_Color.rgb, rock, steep * step(0.3, h) * 0.5);
    albedo *= 0.9 + 0.2 * noise;
    albedo *= _Color.rgb;
    vec3 c = LightSurfaceAO(albedo, n, v_World, 0.1, 0.05, SkyVisibility(v_World));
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
