//! shader Hidden/Skerrow/ShadowCaster
// Depth only: the sun's shadow map and depth captures of materials without their own pass.
#include "Core.glsl"
//! pass ShadowCaster
//! cull off
//! colormask 0
#ifdef VERTEX
void main() { gl_Position = _MatrixVP * vec4(ObjectToWorldPos(a_Position), 1.0); }
#endif
#ifdef FRAGMENT
void main() {}
#endif
