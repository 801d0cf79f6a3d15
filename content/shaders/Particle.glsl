// Particle.glsl: the quad corner of platform/render/ParticleSystem, turned to face the camera.
#ifdef VERTEX
vec3 ParticleVertexWorld() {
    vec3 c = ObjectToWorldPos(a_Position);
    vec3 right = vec3(_MatrixV[0][0], _MatrixV[1][0], _MatrixV[2][0]);
    vec3 up = vec3(_MatrixV[0][1], _MatrixV[1][1], _MatrixV[2][1]);
    float s = sin(a_UV2.y), k = cos(a_UV2.y);
    vec2 q = vec2(a_UV.x * k - a_UV.y * s, a_UV.x * s + a_UV.y * k) * a_UV2.x * 0.5;
    return c + right * q.x + up * q.y;
}
// The same quad lying flat on the water (y up), for foam.
vec3 ParticleVertexFlat() {
    vec3 c = ObjectToWorldPos(a_Position);
    float s = sin(a_UV2.y), k = cos(a_UV2.y);
    vec2 q = vec2(a_UV.x * k - a_UV.y * s, a_UV.x * s + a_UV.y * k) * a_UV2.x * 0.5;
    return c + vec3(q.x, 0.0, q.y);
}
#endif
