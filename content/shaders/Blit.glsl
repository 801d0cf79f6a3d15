//! shader Hidden/Skerrow/Blit
// A fullscreen copy of _MainTex.
uniform sampler2D _MainTex;
//! pass Blit
//! ztest always
//! zwrite off
//! cull off
#ifdef VERTEX
out vec2 v_UV;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    v_UV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_UV;
out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_UV); }
#endif
