#pragma once
// platform/render/GLInternal: INTERNAL to platform/render. The GL headers and the few helpers the
// render .cpp files share. Nothing outside platform/render includes this.
//
// epoxy must come before anything that could pull in a system GL header.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "platform/render/Texture.h"

namespace Skerrow::gl {

/// True when a device exists and `generation` is its generation (a GL name made on it is valid).
bool Alive(uint64_t generation);
/// The current device generation (0: no device).
uint64_t Generation();

/// The framebuffer that stands for the screen: 0 in a window, the device's own one offscreen.
uint32_t ScreenFramebuffer();

struct Format {
    GLenum internal, format, type;
};
Format ColorFormat(RenderTextureFormat f);
GLenum DepthFormat(int bits);
Format TextureFormatGL(TextureFormat f);

/// Applies wrap and filter to a texture object.
void SetSampler(GLuint tex, FilterMode filter, TextureWrapMode wrap, bool hasMips);

/// Texture bound when a sampler has no value (1x1): white, black, or a flat normal.
GLuint DefaultTexture2D(int kind);
GLuint DefaultCubemap();
GLuint DefaultShadowMap();
/// A small zero-filled storage buffer bound where a shader's buffer has no value.
GLuint EmptyStorageBuffer();

} // namespace Skerrow::gl
