//! shader Skerrow/Water
//! queue Transparent
//! keywords USE_STRUCTURED_BUFFER _REFLECTION_CUBEMAP _REFLECTION_PROBES _REFLECTION_PLANARREFLECTION GERSTNER_WAVES _MAIN_LIGHT_SHADOWS _WATER_UNSHADOWED _WATER_SIMPLE
//! texture _SurfaceMap bump
//! texture _FoamMap black
//! texture _WaterFXMap neutral
//! texture _PlanarReflectionTexture grey
//! texture _WaterDepthMap white
//! texture _AbsorptionScatteringRamp white
// The sea: Gerstner waves from the published wave set (its per-wave terms), light
// absorbed and scattered by depth through the colour ramp, planar or cube reflection, foam at the
// shore, on crests and from the water-effects map, and surface detail from the normal map.
// Lower qualities leave out what costs every pixel for little to see: _WATER_UNSHADOWED the sun's
// shadow on the water (faint, and three reads of the map), _WATER_SIMPLE the glitter's fine ripples
// and, once the level's probe has captured, the sky's cube map under it. The rasteriser's threads
// run every branch, so only code left out here saves their time.
#include "Core.glsl"

uniform int _WaveCount;
uniform float _MaxWaveHeight = 1.0;
uniform float _WaveHeight;
uniform float _MaxDepth = 40.0;
uniform vec4 _MirethWater_DepthCamParams; // (depth camera y, half size, 0, 0)
uniform float _BumpScale = 0.35;
uniform float _Distortion = 0.035;
uniform sampler2D _SurfaceMap;
uniform sampler2D _FoamMap;
uniform sampler2D _WaterFXMap;
uniform sampler2D _PlanarReflectionTexture;
uniform sampler2D _WaterDepthMap;
uniform sampler2D _AbsorptionScatteringRamp;
uniform samplerCube _CubemapTexture;

// Each wave's terms, worked out once on the CPU (see Water::WaveConstants): three entries a wave.
uniform vec4 _WaveConstants[30];

// Wave i at the rest-plane point p: its unit direction on the plane and its phase.
void WaveAt(int i, vec2 p, float t, out vec2 d, out float phase) {
    vec4 w0 = _WaveConstants[3 * i];
    vec4 w1 = _WaveConstants[3 * i + 1];
    float omni = _WaveConstants[3 * i + 2].x;
    d = w1.xy + p * omni - w1.zw;
    float dl2 = dot(d, d);
    d *= dl2 > 1e-12 ? inversesqrt(dl2) : 0.0;
    phase = w0.x * dot(d, p - w1.zw) - w0.y * t;
}

// How far the waves carry a rest-plane point sideways.
vec2 GerstnerShift(vec2 p, float t) {
    vec2 shift = vec2(0.0);
    int count = min(_WaveCount, 10);
    for (int i = 0; i < count; ++i) {
        vec2 d;
        float phase;
        WaveAt(i, p, t, d, phase);
        shift += d * (_WaveConstants[3 * i].z * cos(phase));
    }
    return shift;
}

// The summed waves' height and unit normal at a rest-plane point, as the wave sampler computes
// them.
void Gerstner(vec2 p, float t, out float height, out vec3 normal) {
    height = 0.0;
    vec3 s = vec3(0.0);
    int count = min(_WaveCount, 10);
    for (int i = 0; i < count; ++i) {
        vec2 d;
        float phase;
        WaveAt(i, p, t, d, phase);
        float co = cos(phase), si = sin(phase);
        vec4 w2 = _WaveConstants[3 * i + 2];
        height += w2.y * si;
        s.xz -= d * (_WaveConstants[3 * i].w * co);
        s.y += w2.y + w2.z * si;
    }
    float sl = length(s);
    normal = sl > 1e-6 ? s / sl : vec3(0.0, 1.0, 0.0);
}

//! pass Forward
//! blend SrcAlpha OneMinusSrcAlpha
//! zwrite on
//! cull off
#ifdef VERTEX
out vec3 v_World;
out vec3 v_Normal;
out float v_Crest;
out float v_BedDepth;
out vec3 v_Scatter;
out vec4 v_AbsorptionFog; // rgb light left after the water along the view, a the fog's share kept
void main() {
    vec3 world = ObjectToWorldPos(a_Position);
    float height;
    vec3 nrm;
    // Far off the waves fade to a flat sea (the coarse outer rings cannot carry them).
    float fade = 1.0 - smoothstep(250.0, 700.0, length(world.xz - _WorldSpaceCameraPos.xz));
    // The waves shift the vertex sideways (crowding it into the crests); its height is the one the
    // wave sampler gives where it ends up, over the water's rest height, so the boats floating on
    // the sampled sea sit on this surface.
    world.xz += GerstnerShift(world.xz, _Time.y) * fade;
    Gerstner(world.xz, _Time.y, height, nrm);
    world.y = _WaveHeight + height * fade;
    v_World = world;
    v_Normal = mix(vec3(0.0, 1.0, 0.0), nrm, fade);
    v_Crest = height * fade / max(_MaxWaveHeight, 1e-3);
    // The sea bed's depth below this point from the top-down capture (deep where there is none),
    // and its scattering colour: smooth over the surface, so read per vertex, not per pixel.
    vec2 duv = world.xz / (2.0 * max(_MirethWater_DepthCamParams.y, 1.0)) + 0.5;
    float bedDepth = _MaxDepth;
    if (_MirethWater_DepthCamParams.y > 0.0 && all(greaterThan(duv, vec2(0.0))) && all(lessThan(duv, vec2(1.0)))) {
        float dm = textureLod(_WaterDepthMap, duv, 0.0).r;
        float far = _MaxDepth + 4.0;
        float bedY = _MirethWater_DepthCamParams.x - (0.01 + dm * (far - 0.01));
        bedDepth = max(_WaveHeight - bedY, 0.0);
    }
    v_BedDepth = bedDepth;
    v_Scatter = textureLod(_AbsorptionScatteringRamp, vec2(clamp(bedDepth / _MaxDepth, 0.0, 1.0), 0.375), 0.0).rgb;
    gl_Position = _MatrixVP * vec4(world, 1.0);
    // What the water absorbs along the view and the fog: both vary slowly over the surface, and
    // the rasteriser's threads pay for every texture read and every branch on every sea pixel.
    // The water between the surface and the bed along the view, from the vertical depth (close
    // enough over a gently sloping bed).
    vec3 toEye = _WorldSpaceCameraPos.xyz - world;
    float dist = length(toEye);
    float thickness = bedDepth / max(toEye.y / max(dist, 1e-3), 0.25);
    v_AbsorptionFog.rgb = textureLod(_AbsorptionScatteringRamp, vec2(clamp(thickness / _MaxDepth, 0.0, 1.0), 0.125), 0.0).rgb;
    v_AbsorptionFog.a = FogShare(dist);
}
#endif
#ifdef FRAGMENT
in vec3 v_World;
in vec3 v_Normal;
in float v_Crest;
in float v_BedDepth;
in vec3 v_Scatter;
in vec4 v_AbsorptionFog;
out vec4 o_Color;
void main() {
    float t = _Time.y;
    vec3 n = normalize(v_Normal);
#ifdef GERSTNER_WAVES
    {
        float h;
        Gerstner(v_World.xz, t, h, n);
    }
#endif
    vec2 screenUV = gl_FragCoord.xy / _ScreenParams.xy;
    vec4 fx = texture(_WaterFXMap, screenUV);
    vec2 d1 = texture(_SurfaceMap, v_World.xz * 0.055 + t * vec2(0.011, 0.019)).xy * 2.0 - 1.0;
    vec2 d2 = texture(_SurfaceMap, v_World.xz * 0.13 - t * vec2(0.017, 0.007)).xy * 2.0 - 1.0;
    vec2 detail = (d1 + d2) * _BumpScale + (fx.gb - 0.5) * 2.0;
    n = normalize(n + vec3(detail.x, 0.0, detail.y));

    vec3 toEye = _WorldSpaceCameraPos.xyz - v_World;
    float dist = length(toEye);
    vec3 v = toEye / dist;
    // Far off, one pixel spans many waves whose tilts average out: the open sea mirrors like a calm
    // one, so at the horizon it shows the sky's haze and meets it without a band. The glitter keeps
    // the waves' own normal.
    vec3 nMirror = normalize(mix(n, vec3(0.0, 1.0, 0.0), smoothstep(150.0, 900.0, dist)));
    float ndv = max(dot(nMirror, v), 0.0);
    float f1 = 1.0 - ndv, f2 = f1 * f1;
    float fresnel = 0.02 + 0.98 * f2 * f2 * f1;

    float bedDepth = v_BedDepth;
    vec3 absorption = v_AbsorptionFog.rgb;
    vec3 scatter = v_Scatter;

    vec3 l = _MainLightDirection.xyz;
    vec3 sun = Linear(_MainLightColor.rgb);
#ifdef _WATER_UNSHADOWED
    const float shadow = 1.0;
#else
    float shadow = MainLightShadow(v_World, vec3(0.0, 1.0, 0.0));
#endif
    // Light scattered inside the water comes from around the shadowed spot too: a faint shadow.
    vec3 lightIn = AmbientLight(vec3(0.0, 1.0, 0.0)) + sun * max(l.y, 0.0) * mix(1.0, shadow, 0.3);
    vec3 body = Linear(scatter) * lightIn * 0.9;

    vec3 r = reflect(-v, n);
    r.y = abs(r.y);
    vec3 rMirror = reflect(-v, nMirror);
    rMirror.y = abs(rMirror.y);
#if defined(_REFLECTION_PLANARREFLECTION)
    // The mirror is drawn at a fraction of the screen's size: stretched, its texels would show
    // edges as staircases. Three bilinear reads on a triangle one and a half texels around the
    // point blur the steps into a soft edge (four cost a read more on every sea pixel).
    vec2 ruv = screenUV + nMirror.xz * _Distortion;
    vec2 texel = 1.0 / vec2(textureSize(_PlanarReflectionTexture, 0));
    vec3 refl = Linear((texture(_PlanarReflectionTexture, ruv + vec2(0.0, 1.5) * texel).rgb +
                        texture(_PlanarReflectionTexture, ruv + vec2(1.3, -0.75) * texel).rgb +
                        texture(_PlanarReflectionTexture, ruv + vec2(-1.3, -0.75) * texel).rgb) / 3.0);
#elif defined(_REFLECTION_CUBEMAP) || defined(_REFLECTION_PROBES)
    // The level's probe once it has captured; before that the settings' cube map, or the sky.
#if defined(_WATER_SIMPLE)
    // Until the probe has captured, a plain gradient stands in for the sky (a frame or two).
    vec3 refl = Linear(mix(vec3(0.72, 0.86, 0.96), vec3(0.22, 0.50, 0.86), sqrt(max(rMirror.y, 0.0))));
#elif defined(_REFLECTION_CUBEMAP)
    vec3 refl = Linear(texture(_CubemapTexture, rMirror).rgb);
#else
    vec3 refl = SkyGradient(rMirror);
#endif
    if (_GlossyEnvironmentParams.x > 0.5) refl = Environment(ProbeDirection(v_World, rMirror), 0.0);
#else
    vec3 refl = SkyGradient(rMirror);
#endif
    // Sun glitter: a lobe that widens with distance, where one pixel covers many wave facets, and
    // keeps its energy as it widens, so it stays sparkle near by and a soft path far off.
    // Near by the lobe is nearly as small as the sun's disc, so a facet lights only where it
    // truly mirrors the sun; it widens as the normal varies across the pixel (sized to the pixel).
    float lobe = mix(5000.0, 120.0, smoothstep(4.0, 300.0, dist));
    vec3 nw = fwidth(n);
    lobe /= 1.0 + lobe * dot(nw, nw) * 2.0;
    // Facets turned away from the sun have none: most of the sea skips the power. Near the
    // sun's mirror direction, ripples far finer than the waves' normals break the glint up:
    // without them a smooth facet metres across mirrors the sun over all of it, one flat patch.
    float rl = dot(r, l), glint = 0.0;
#ifdef _WATER_SIMPLE
    // Only the surface detail breaks the glint up: larger flecks.
    if (rl > 0.0) glint = pow(rl, lobe) * min(lobe * 0.0025, 3.0);
#else
    vec2 rippleUV = v_World.xz * 0.9 + t * vec2(0.05, -0.03);
    vec2 rippleDx = dFdx(rippleUV), rippleDy = dFdy(rippleUV);
    if (rl > 0.9) {
        vec2 d3 = textureGrad(_SurfaceMap, rippleUV, rippleDx, rippleDy).xy * 2.0 - 1.0;
        vec3 rg = reflect(-v, normalize(n + vec3(d3.x, 0.0, d3.y) * 0.6));
        rg.y = abs(rg.y);
        rl = dot(rg, l);
        if (rl > 0.0) glint = pow(rl, lobe) * min(lobe * 0.0025, 3.0);
    }
#endif
    vec3 highlight = sun * min(glint, 2.5) * shadow;

    // Foam: at the shore, on the crests and wherever the effects map asks for it.
    float shore = 1.0 - smoothstep(0.0, 1.6, bedDepth);
    float crest = smoothstep(0.6, 1.1, v_Crest);
    float foamAmount = clamp(max(max(shore, crest * 0.6), fx.r), 0.0, 1.0);
    float foam = 0.0;
    if (foamAmount > 0.02) { // most of the sea has none: skip its reads
        vec2 foamUV = v_World.xz * 0.19 + n.xz * 0.05;
        // A finer, turned second read breaks the cells up, so trails read as froth, not tiles.
        vec3 foamTex = mix(texture(_FoamMap, foamUV).rgb,
                           texture(_FoamMap, mat2(0.8, -0.6, 0.6, 0.8) * foamUV * 2.3 + 0.37).rgb, 0.5);
        vec3 foamRamp = texture(_AbsorptionScatteringRamp, vec2(foamAmount, 0.625)).rgb;
        foam = clamp(dot(foamTex, foamRamp), 0.0, 1.0);
    }

    float alpha = clamp(1.0 - dot(absorption, vec3(0.3333)), 0.0, 1.0);
    alpha = max(alpha, fresnel);
    vec3 color = mix(body, refl, fresnel) + highlight;
    if (foam > 0.0) {
        vec3 foamColor = Linear(vec3(0.92, 0.96, 0.97)) * (AmbientLight(n) + sun * max(dot(n, l), 0.0) * shadow);
        color = mix(color, foamColor, foam);
        alpha = mix(alpha, 1.0, foam);
    }
    color = mix(Linear(_FogColor.rgb), color, v_AbsorptionFog.a);
    o_Color = vec4(ToDisplay(color), alpha);
}
#endif
