#pragma once
// platform/render: the renderer of the engine layer.
//
// What it offers, in two halves:
//   GL-free data the game uses in every run, headless included:
//     Camera, PipelineCameraData   cameras and the pipeline's per-camera data       (Camera.h)
//     Renderer, MeshRenderer        what draws a mesh with materials                  (MeshRenderer.h)
//     Mesh                          vertices, streams, sub-meshes, bounds             (Mesh.h)
//     Material, Shader              property sets, keywords, shaders by name          (Material.h, Shader.h)
//     ShaderGlobals                 global shader values and keywords                 (ShaderGlobals.h)
//     Texture2D, Cubemap, RenderTexture, ComputeBuffer                                (Texture.h,
//     ComputeBuffer.h) Light                         the sun and other lights (Light.h) RenderPipeline,
//     Graphics      notifications, pipeline settings, per-frame draws (RenderPipeline.h) RenderSettings,
//     QualitySettings, Screen, ScalableBufferManager                  (RenderSettings.h)
//   The OpenGL side, only when a window or offscreen surface exists:
//     GraphicsDevice                SDL2 window and the OpenGL 4.5 core context       (GraphicsDevice.h)
//     RenderSystem                  the forward pipeline that draws the cameras        (RenderSystem.h)
//
// What it hides: SDL2, libepoxy and every GL object. Graphics objects create their GL objects
// lazily on the current device, so the same objects serve headless and rendered runs.
// Depends on platform/core (objects, events, log) and platform/math.
#include "platform/render/Camera.h"
#include "platform/render/ComputeBuffer.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderPass.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderGlobals.h"
#include "platform/render/Texture.h"
