// Line.glsl: the strip vertex of platform/render/LineRenderer, shared by line shaders.
#ifdef VERTEX
// World position of a strip vertex: the line point moved half the width to its side.
vec3 LineVertexWorld() {
    vec3 p = ObjectToWorldPos(a_Position);
    vec3 side;
    if (a_UV2.y > 0.5) {
        side = normalize(mat3(_ObjectToWorld) * a_Tangent.xyz);
    } else {
        vec3 t = normalize(mat3(_ObjectToWorld) * a_Normal);
        vec3 c = cross(t, normalize(_WorldSpaceCameraPos.xyz - p));
        side = dot(c, c) > 1e-8 ? normalize(c) : vec3(1.0, 0.0, 0.0);
    }
    return p + side * (a_UV.y * 2.0 - 1.0) * a_UV2.x;
}
#endif
