// The caustic pattern the waves focus onto the sea bed, shared by the bed's own shader (which
// multiplies its colour by it) and the caustics debug view. Included after Core.glsl.
uniform sampler2D _CausticMap;
uniform float _WaveHeight;
uniform float _MaxDepth = 40.0;
#ifdef FRAGMENT

// How much of the pattern shows `below` metres under the surface: it fades in over the blend
// distance, is strongest a couple of metres down and is gone well before the visibility depth.
float CausticMask(float below, float blendDistance) {
    float mask = clamp(below / max(blendDistance, 1e-3), 0.0, 1.0) * (1.0 - clamp(below / _MaxDepth, 0.0, 1.0));
    return mask * (1.0 - smoothstep(2.0, _MaxDepth * 0.5, below));
}

// The pattern at `world` (`below` metres down), projected along the sun (`light`, its rotation):
// it ripples as the waves above it pass (a slow, metre-long wobble), and two layers drift apart
// so the filaments meet, part and gather; deeper down it is softer.
float CausticPattern(vec3 world, float below, float size, mat3 light) {
    vec3 ls = world * light; // into the light's frame (its rotation's transpose)
    float t = _Time.y;
    vec2 p = ls.xy * size;
    p += 0.012 * sin(p.yx * 25.0 + t * vec2(0.9, 0.7));
    float soft = clamp(below * 0.3, 0.0, 3.0); // mip bias: a blurrier pattern deeper down
    float c1 = texture(_CausticMap, p + vec2(t * 0.021, t * 0.013), soft).r;
    float c2 = texture(_CausticMap, p * 1.31 + vec2(-t * 0.017, t * 0.024), soft).r;
    return 0.5 * (c1 + c2) + c1 * c2;
}

// What the bed's colour is multiplied by: about 1 on average, a dim floor and bright lines; 1
// where the mask is 0.
vec3 CausticFactor(float pattern, float mask) {
    vec3 caustic = vec3(0.8) + vec3(1.0, 1.06, 1.03) * pattern * 0.95;
    return mix(vec3(1.0), caustic, mask);
}
#endif
