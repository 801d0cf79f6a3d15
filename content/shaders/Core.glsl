// Core.glsl: what every Skerrow shader shares. The renderer sets these values (see
// platform/render/RenderSystem.h); a shader declares only the material values it reads itself.
// Attribute locations match platform/render/Mesh: 0 position, 1 normal, 2 uv, 3 colour,
// 4 tangent, 5 uv2. Front faces are clockwise.

uniform mat4 _ObjectToWorld;
uniform mat4 _WorldToObject;
uniform mat4 _MatrixV;
uniform mat4 _MatrixP;
uniform mat4 _MatrixVP;
uniform mat4 _MatrixInvVP;
uniform vec4 _WorldSpaceCameraPos;
uniform vec4 _Time;             // (t / 20, t, 2t, 3t), game seconds
uniform vec4 _ScreenParams;     // (width, height, 1 + 1/width, 1 + 1/height) of the target
uniform vec4 _ProjectionParams; // (1, near, far, 1 / far)

uniform vec4 _MainLightDirection; // towards the sun
uniform vec4 _MainLightColor;
uniform vec4 _AmbientSky;
uniform vec4 _AmbientEquator;
uniform vec4 _AmbientGround;
uniform vec4 _FogParams; // (mode 0 off / 1 linear / 2 exp / 3 exp2, density, start, end)
uniform vec4 _FogColor;

#ifdef _MAIN_LIGHT_SHADOWS
uniform mat4 _MainLightWorldToShadow;
uniform sampler2DShadow _MainLightShadowmap;
uniform vec4 _MainLightShadowParams; // (strength, 1 / resolution, bias, metres per texel)
#endif

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
layout(location = 4) in vec4 a_Tangent;
layout(location = 5) in vec2 a_UV2;

vec3 ObjectToWorldPos(vec3 p) { return (_ObjectToWorld * vec4(p, 1.0)).xyz; }
vec3 ObjectToWorldNormal(vec3 n) { return normalize(n * mat3(_WorldToObject)); }
#endif

// Share of sunlight reaching a world point, 0..1.
float MainLightShadow(vec3 worldPos, vec3 normal) {
#ifdef _MAIN_LIGHT_SHADOWS
    float ndl = clamp(dot(normal, _MainLightDirection.xyz), 0.0, 1.0);
    // Pushed off the surface by about a texel of the map (more the more the surface turns from the
    // sun), so a surface does not shadow itself in speckles and stripes however coarse the map.
    float offset = _MainLightShadowParams.z + 1.5 * _MainLightShadowParams.w;
    vec3 p = worldPos + normal * offset * (1.0 - ndl);
    vec4 s = _MainLightWorldToShadow * vec4(p, 1.0);
    if (s.x < 0.0 || s.x > 1.0 || s.y < 0.0 || s.y > 1.0 || s.z > 1.0) return 1.0;
    // Three filtered taps on a triangle a texel and a half around the point (each tap already
    // blends four depth tests): edges fade over a few texels instead of stepping texel by texel.
    // A fourth tap made the edge barely smoother and cost every lit pixel its read.
    vec2 texel = vec2(_MainLightShadowParams.y);
    float z = s.z - 0.0005;
    float lit = (texture(_MainLightShadowmap, vec3(s.xy + vec2(0.0, 1.5) * texel, z)) +
                 texture(_MainLightShadowmap, vec3(s.xy + vec2(1.3, -0.75) * texel, z)) +
                 texture(_MainLightShadowmap, vec3(s.xy + vec2(-1.3, -0.75) * texel, z))) / 3.0;
    return mix(1.0, lit, _MainLightShadowParams.x);
#else
    return 1.0;
#endif
}

// Colours come in as display values (palette colours, light and fog colours); lighting runs on
// linear values (squares: gamma 2 is close enough and cheap on a software rasteriser).
vec3 Linear(vec3 c) { return c * c; }

vec3 AmbientLight(vec3 n) {
    float up = n.y;
    vec3 a = up > 0.0 ? mix(_AmbientEquator.rgb, _AmbientSky.rgb, up) : mix(_AmbientEquator.rgb, _AmbientGround.rgb, -up);
    return Linear(a);
}

// The clear sky along a direction, linear (the sky pass and reflections without a planar map).
vec3 SkyGradient(vec3 d) {
    float h = d.y;
    vec3 zenith = Linear(vec3(0.22, 0.50, 0.86));
    vec3 horizon = Linear(vec3(0.72, 0.86, 0.96));
    vec3 below = Linear(vec3(0.40, 0.58, 0.70));
    return h >= 0.0 ? mix(horizon, zenith, pow(h, 0.45)) : mix(horizon, below, clamp(-h * 4.0, 0.0, 1.0));
}

// The scene around the level's reflection probe (display values), blurrier down its mips.
uniform samplerCube _GlossyEnvironmentCubeMap;
uniform vec4 _GlossyEnvironmentParams; // (1 once a probe has captured, highest mip, 0, 0)
uniform vec4 _GlossyEnvironmentProxy;  // where its nearby things stand: (centre, radius; 0 none)
uniform vec4 _GlossyEnvironmentOrigin; // the probe's position

// The direction to read the probe in for a ray from p along r: towards where the ray meets the
// proxy sphere, as the probe saw that point; r itself for what is far away.
vec3 ProbeDirection(vec3 p, vec3 r) {
    float radius = _GlossyEnvironmentProxy.w;
    if (radius <= 0.0) return r;
    vec3 o = p - _GlossyEnvironmentProxy.xyz;
    float b = dot(o, r), c = dot(o, o) - radius * radius, disc = b * b - c;
    if (disc < 0.0) return r;
    float t = c > 0.0 ? -b - sqrt(disc) : -b + sqrt(disc); // from outside: where it enters
    if (t <= 0.0) return r;
    return p + r * t - _GlossyEnvironmentOrigin.xyz;
}

// Light from the surroundings along r, linear; 0 until a probe has captured.
vec3 Environment(vec3 r, float roughness) {
    if (_GlossyEnvironmentParams.x < 0.5) return vec3(0.0);
    return Linear(textureLod(_GlossyEnvironmentCubeMap, r, roughness * _GlossyEnvironmentParams.y).rgb);
}

// The renderer's baked light map (see LightmapSettings): the share of open sky, 1 where it has none.
// Its coordinates are the world xz, taken to the map by the renderer's scale-offset.
uniform sampler2D _Lightmap;
uniform vec4 _LightmapST;
float SkyVisibility(vec3 worldPos) { return texture(_Lightmap, worldPos.xz * _LightmapST.xy + _LightmapST.zw).r; }

// Lambert plus a Blinn highlight; albedo as a display colour, result linear. `sky` (0..1) is how
// much of the sky the point sees: it scales the light that comes from the sky and surroundings.
vec3 LightSurfaceAO(vec3 albedo, vec3 n, vec3 worldPos, float gloss, float specular, float sky) {
    vec3 l = _MainLightDirection.xyz;
    vec3 v = normalize(_WorldSpaceCameraPos.xyz - worldPos);
    float ndl = max(dot(n, l), 0.0);
    float shadow = MainLightShadow(worldPos, n);
    vec3 h = normalize(l + v);
    float highlight = pow(max(dot(n, h), 0.0), mix(8.0, 256.0, gloss)) * specular * ndl;
    vec3 sun = Linear(_MainLightColor.rgb);
    // The surroundings mirrored, strongest at grazing angles (Schlick), sharper the glossier.
    float f1 = 1.0 - max(dot(n, v), 0.0), f2 = f1 * f1;
    float fresnel = specular * (0.04 + 0.96 * f2 * f2 * f1);
    vec3 env = Environment(reflect(-v, n), 1.0 - gloss) * fresnel * sky;
    return Linear(albedo) * (AmbientLight(n) * sky + sun * ndl * shadow) + sun * highlight * shadow + env;
}

// Lambert alone, for matte ground and leaves: their faint gloss and mirrored surroundings did not
// show, and the rasteriser's threads evaluate every branch, so the highlight's power and the
// probe's read cost on every pixel of the island and the sea bed.
// `shadow` and `sky` as the share of sunlight and of the open sky that reach the point (0..1).
vec3 LightDiffuse(vec3 albedo, vec3 n, float shadow, float sky) {
    float ndl = max(dot(n, _MainLightDirection.xyz), 0.0);
    vec3 sun = Linear(_MainLightColor.rgb);
    return Linear(albedo) * (AmbientLight(n) * sky + sun * ndl * shadow);
}
vec3 LightDiffuseAO(vec3 albedo, vec3 n, vec3 worldPos, float sky) {
    return LightDiffuse(albedo, n, MainLightShadow(worldPos, n), sky);
}

vec3 LightSurface(vec3 albedo, vec3 n, vec3 worldPos, float gloss, float specular) {
    return LightSurfaceAO(albedo, n, worldPos, gloss, specular, 1.0);
}

// The share of a colour the fog leaves at a distance from the camera (1 without fog).
float FogShare(float d) {
    float mode = _FogParams.x;
    if (mode < 0.5) return 1.0;
    if (mode < 1.5) return clamp((_FogParams.w - d) / max(_FogParams.w - _FogParams.z, 1e-4), 0.0, 1.0);
    if (mode < 2.5) return exp(-_FogParams.y * d);
    float k = _FogParams.y * d;
    return exp(-k * k);
}

vec3 ApplyFog(vec3 color, vec3 worldPos) {
    if (_FogParams.x < 0.5) return color;
    return mix(Linear(_FogColor.rgb), color, FogShare(length(worldPos - _WorldSpaceCameraPos.xyz)));
}

// Linear colours to the 8-bit target: a gentle shoulder, then back to display values.
vec3 ToDisplay(vec3 c) {
    c = max(c, vec3(0.0));
    return sqrt(c / (1.0 + c * 0.12) * 1.12);
}

float Hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float ValueNoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash12(i), Hash12(i + vec2(1, 0)), u.x), mix(Hash12(i + vec2(0, 1)), Hash12(i + vec2(1, 1)), u.x), u.y);
}


// View-space distance of a depth-buffer value of a perspective camera.
float LinearEyeDepth(float d) {
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    return n * f / (f - d * (f - n));
}
