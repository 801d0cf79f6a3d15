//! shader Skerrow/Terrain
// The island and its sea bed: sand at the water's edge, on the dunes and under the water, grass
// above, rock on steep slopes and on the cliffs, with noise so that nothing looks tiled, and finer
// detail (grain, ripples, tufts, cracks and their bumps) that fades in near the camera.
// The island's mesh carries its ground shares in the vertex colour (r sand, g cliff, alpha 0); any
// other mesh with this shader is told apart by height and slope alone, tinted by its colour.
// With _CAUSTICS the ground under the water shows the caustic pattern of the waves above.
// _SEA_BED is for a mesh that lies wholly a metre or more under the water, below the grass, the
// rock faces and the beach: it shades the bed alone, the same colour without working out the rest
// (the software rasteriser would, for every pixel), and leaves out the sun's shadow and the open
// sky's share, which did not show through the water (each a texture read on every bed pixel).
// _DEEP_BED is for one 25 m or more under, deeper than the caustics reach: no caustics either.
//! keywords _MAIN_LIGHT_SHADOWS _CAUSTICS _SEA_BED _DEEP_BED
#include "Core.glsl"
#include "CausticPattern.glsl"
uniform vec4 _Color = vec4(1.0);
uniform float _SandHeight = 1.8;      // metres above the water where grass begins
uniform float _WaterLevel = 0.0;
uniform float _DetailDistance = 70.0; // metres from the camera where the close detail has faded out
uniform mat4 _CausticsLightDir;       // the sun's rotation, for the caustic pattern
uniform vec4 _CausticsParams;         // pattern scale, blend distance below the surface, unused, unused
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

// ---- [close detail] ---------------------------------------------------------------------------
// Value noise with its gradient, for bumps that bend the normal without more samples.
vec3 NoiseWithGradient(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f), du = 6.0 * f * (1.0 - f);
    float a = Hash12(i), b = Hash12(i + vec2(1, 0)), c = Hash12(i + vec2(0, 1)), d = Hash12(i + vec2(1, 1));
    float k = a - b - c + d;
    return vec3(a + (b - a) * u.x + (c - a) * u.y + k * u.x * u.y,
                du * vec2(b - a + k * u.y, c - a + k * u.x));
}

struct Detail {
    vec3 tint;   // multiplies the albedo
    vec2 bumpXZ; // slope of the small bumps over the ground, metres per metre
};

// Grain and wind ripples on sand (and the sea bed), tufts on grass, cracks and knobs on rock.
Detail CloseDetail(vec2 p, float grassShare, float rockShare) {
    vec3 fine = NoiseWithGradient(p * 9.0);
    vec3 mid = NoiseWithGradient(p * 2.3 + vec2(17.0, 5.0));
    Detail d;
    // Sand: ripples a hand's width apart across the wind, broken up by the mid noise.
    float phase = dot(p, vec2(5.1, 3.0)) + mid.x * 5.0;
    float ripple = sin(phase);
    vec2 rippleSlope = cos(phase) * (vec2(5.1, 3.0) + mid.yz * 2.3 * 5.0) * 0.012;
    vec3 sandTint = vec3(1.0 + (fine.x - 0.5) * 0.18 + ripple * 0.035);
    // Grass: light and dark tufts, a little straw where it is thin.
    vec3 grassTint = mix(vec3(0.82, 0.86, 0.78), vec3(1.12, 1.08, 0.92), fine.x) * (0.9 + 0.2 * mid.x);
    // Rock: dark cracks along the mid noise's contour, knobbly grain.
    float crack = 1.0 - 0.3 * (1.0 - smoothstep(0.0, 0.035, abs(mid.x - 0.5)));
    vec3 rockTint = vec3(crack * (0.9 + 0.2 * fine.x));
    d.tint = mix(mix(sandTint, grassTint, grassShare), rockTint, rockShare);
    vec2 grassSlope = fine.yz * 9.0 * 0.02;
    vec2 rockSlope = fine.yz * 9.0 * 0.02 + mid.yz * 2.3 * 0.12;
    d.bumpXZ = mix(mix(rippleSlope, grassSlope, grassShare), rockSlope, rockShare);
    return d;
}
// ---- [/close detail] --------------------------------------------------------------------------

void main() {
    vec3 n = normalize(v_Normal);
    vec2 p = v_World.xz;
    float noise = ValueNoise(p * 0.35) * 0.6 + ValueNoise(p * 1.7) * 0.4;
    float h = v_World.y - _WaterLevel;
    bool shares = v_Color.a < 0.5;
    float sandShare = shares ? v_Color.r : 0.0;
    float cliffShare = shares ? v_Color.g : 0.0;
    vec3 wetSand = vec3(0.62, 0.55, 0.40);
    vec3 sand = vec3(0.90, 0.82, 0.62);
    vec3 grass = mix(vec3(0.30, 0.52, 0.18), vec3(0.45, 0.60, 0.22), noise);
    // Dry, yellower grass in broad patches.
    grass = mix(grass, vec3(0.52, 0.56, 0.28), smoothstep(0.55, 0.85, ValueNoise(p * 0.02 + 3.0)) * 0.6);
    vec3 rock = mix(vec3(0.46, 0.43, 0.38), vec3(0.60, 0.54, 0.46), noise);
    // Layers in the rock, tilted a little and wavering, and streaks down the faces (noise of the
    // ground position alone runs straight down a wall).
    rock *= 0.86 + 0.14 * sin(v_World.y * 1.9 + dot(p, vec2(0.05, 0.03)) + noise * 2.5);
    rock *= 0.8 + 0.3 * ValueNoise(p * 0.9);
    vec3 bed = mix(vec3(0.80, 0.74, 0.56), vec3(0.62, 0.60, 0.48), smoothstep(-2.0, -20.0, h));
    bed = mix(bed, rock * 0.75, cliffShare);
    float broad = ValueNoise(p * 0.045);
    float slope = 1.0 - n.y;
#if defined(_SEA_BED) || defined(_DEEP_BED)
    vec3 albedo = bed;
    float grassShare = 0.0, rockShare = 0.0;
#else
    vec3 albedo = h < -0.2 ? bed : mix(wetSand, sand, smoothstep(-0.2, 0.4, h));
    // Dune ripples on the dry sand.
    albedo *= 1.0 - 0.06 * smoothstep(0.4, 1.0, h) * sin(dot(p, vec2(0.9, 0.5)) + broad * 6.0);
    float grassShare;
    if (shares) {
        // The sand's edge follows the mesh's share, wandering with noise so no triangle shows, and
        // grass never grows on the wet beach.
        float sandEdge = sandShare + (noise - 0.5) * 0.5 + (broad - 0.5) * 0.35;
        grassShare = (1.0 - smoothstep(0.35, 0.65, sandEdge)) * smoothstep(0.3, 1.2, h);
    } else {
        // Grass begins at a height that wanders with large and small noise and climbs on slopes,
        // over a wide blend: the coarse mesh's linear heights would otherwise draw its edges.
        float edge = _SandHeight + (broad - 0.5) * 2.2 + (noise - 0.5) * 0.9 + slope * 3.0;
        grassShare = smoothstep(edge - 0.9, edge + 0.9, h + (ValueNoise(p * 3.1) - 0.5) * 0.5);
    }
    float steep = 1.0 - smoothstep(0.62, 0.8, n.y);
    // The cliffs are rock where they are at all steep, not only where they are sheer.
    float rockShare = max(steep, cliffShare * (1.0 - smoothstep(0.8, 0.93, n.y + (noise - 0.5) * 0.1))) * step(0.3, h);
    albedo = mix(albedo, grass, grassShare);
    albedo = mix(albedo, rock, rockShare);
#endif
    albedo *= 0.9 + 0.2 * noise;

    // ---- [close detail] ----
    float dist = length(_WorldSpaceCameraPos.xyz - v_World);
    float near = 1.0 - smoothstep(_DetailDistance * 0.45, _DetailDistance, dist);
    if (near > 0.0) {
        Detail d = CloseDetail(p, grassShare * (1.0 - rockShare), rockShare);
        albedo *= mix(vec3(1.0), d.tint, near);
        n = normalize(n - vec3(d.bumpXZ.x, 0.0, d.bumpXZ.y) * near);
    }
    // ---- [/close detail] ----

    if (!shares) albedo *= v_Color.rgb;
    albedo *= _Color.rgb;
#if defined(_SEA_BED) || defined(_DEEP_BED)
    vec3 c = LightDiffuse(albedo, n, 1.0, 1.0);
#else
    vec3 c = LightDiffuseAO(albedo, n, v_World, SkyVisibility(v_World));
#endif
    o_Color = vec4(ToDisplay(ApplyFog(c, v_World)), 1.0);
#if defined(_CAUSTICS) && !defined(_DEEP_BED)
    // On the finished colour: light on the bed is hazed by the fog as the bed itself is.
    float below = _WaveHeight - v_World.y;
    float mask = CausticMask(below, _CausticsParams.y);
    o_Color.rgb *= CausticFactor(CausticPattern(v_World, below, _CausticsParams.x, mat3(_CausticsLightDir)), mask);
#endif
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
