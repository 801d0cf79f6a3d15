/*
 * Records rendering work as closures and plays it back later against a sink. The recording methods
 * append to commands_, ExecuteOn runs the entries in that order, and RenderContext supplies the
 * sink or skips the work when it has none. Global shader values and keywords are recorded too, so
 * they change at playback, in turn with the draws around them. CommandListPool reuses lists
 * through one unlocked free list.
 */
#include <deque>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/PipelineHooks.h"
#include "platform/render/RenderPass.h"

namespace Skerrow {

void CommandList::GetTemporaryRT(PropertyId id, const RenderTextureDescriptor& desc, FilterMode filter) {
    commands_.push_back([=](detail::CommandSink& s) { s.GetTemporaryRT(id, desc, filter); });
}

void CommandList::ReleaseTemporaryRT(PropertyId id) {
    commands_.push_back([=](detail::CommandSink& s) { s.ReleaseTemporaryRT(id); });
}

void CommandList::SetRenderTarget(const RenderTargetIdentifier& color) {
    commands_.push_back([=](detail::CommandSink& s) { s.SetRenderTarget(color); });
}

void CommandList::ClearRenderTarget(bool depth, bool color, const ColorRGBA& value) {
    commands_.push_back([=](detail::CommandSink& s) { s.ClearRenderTarget(depth, color, value); });
}

void CommandList::DrawMesh(std::shared_ptr<Mesh> mesh, const Mat4& matrix, std::shared_ptr<Material> material,
                           int submesh, int pass, const MaterialPropertyBlock* properties) {
    if (!mesh || !material) return;
    // The block is copied, so the caller may refill its own for the next draw. Mesh and material
    // are shared instead: the closure keeps them alive, and edits made before playback show in the
    // draw.
    std::shared_ptr<MaterialPropertyBlock> block;
    if (properties) block = std::make_shared<MaterialPropertyBlock>(*properties);
    commands_.push_back(
        [=](detail::CommandSink& s) { s.DrawMesh(*mesh, matrix, *material, submesh, pass, block.get()); });
}

void CommandList::Blit(const RenderTargetIdentifier& src, const RenderTargetIdentifier& dst,
                       std::shared_ptr<Material> material, int pass) {
    // Unlike in DrawMesh, a null material is recorded and reaches the sink as a null pointer.
    commands_.push_back([=](detail::CommandSink& s) { s.Blit(src, dst, material.get(), pass); });
}

void CommandList::CopyTexture(const RenderTargetIdentifier& src, std::shared_ptr<RenderTexture> dst) {
    if (!dst) return;
    commands_.push_back([=](detail::CommandSink& s) { s.CopyTexture(src, *dst); });
}

void CommandList::SetGlobalFloat(PropertyId id, float v) {
    // Writes to the shared globals, not to the sink, and the value stays there after the list has
    // finished.
    commands_.push_back([=](detail::CommandSink&) { ShaderGlobals::Values().SetFloat(id, v); });
}

void CommandList::SetGlobalVector(PropertyId id, const Vec4& v) {
    commands_.push_back([=](detail::CommandSink&) { ShaderGlobals::Values().SetVector(id, v); });
}

void CommandList::SetGlobalMatrix(PropertyId id, const Mat4& m) {
    commands_.push_back([=](detail::CommandSink&) { ShaderGlobals::Values().SetMatrix(id, m); });
}

void CommandList::SetGlobalTexture(PropertyId id, std::shared_ptr<Texture> t) {
    commands_.push_back([=](detail::CommandSink&) { ShaderGlobals::Values().SetTexture(id, t); });
}

void CommandList::EnableShaderKeyword(std::string keyword) {
    commands_.push_back(
        [k = std::move(keyword)](detail::CommandSink&) { ShaderGlobals::Keywords().Enable(k); });
}

void CommandList::DisableShaderKeyword(std::string keyword) {
    commands_.push_back(
        [k = std::move(keyword)](detail::CommandSink&) { ShaderGlobals::Keywords().Disable(k); });
}

void CommandList::BeginSample(ProfilingSampler& sampler) {
    // The sampler is captured by reference, so it must outlive every playback of this list.
    commands_.push_back([&sampler](detail::CommandSink& s) { s.BeginSample(sampler); });
}

void CommandList::EndSample(ProfilingSampler& sampler) {
    commands_.push_back([&sampler](detail::CommandSink& s) { s.EndSample(sampler); });
}

void CommandList::ExecuteOn(detail::CommandSink& sink) const {
    // The entries stay in place, so the same list can be executed again.
    for (const auto& c : commands_)
        c(sink);
}

namespace {
// lists owns every list ever created, while free points at those ready for reuse.
struct Pool {
    std::deque<CommandList> lists; // deque: handed-out references stay valid
    std::vector<CommandList*> free;
};
Pool& ThePool() {
    static Pool p;
    return p;
}
} // namespace

CommandList& CommandListPool::Get(std::string name) {
    Pool& p = ThePool();
    CommandList* cmd = nullptr;
    if (!p.free.empty()) {
        cmd = p.free.back();
        p.free.pop_back();
    } else {
        cmd = &p.lists.emplace_back();
    }
    cmd->Clear();
    cmd->name = std::move(name);
    return *cmd;
}

void CommandListPool::Release(CommandList& cmd) {
    // Clearing here drops the meshes, materials and textures the closures hold, rather than
    // keeping them alive until the list is reused. Release a list once per Get: a pointer queued
    // twice would be handed to two users.
    cmd.Clear();
    ThePool().free.push_back(&cmd);
}

void RenderContext::ExecuteCommandBuffer(CommandList& cmd) {
    // Without a sink the recorded global values and keywords are not applied either.
    if (sink) cmd.ExecuteOn(*sink);
}

void RenderContext::DrawRenderers(const RenderingData& data, const DrawingSettings& drawing,
                                  const FilteringSettings& filtering) {
    if (sink) sink->DrawRenderers(data, drawing, filtering);
}

} // namespace Skerrow
