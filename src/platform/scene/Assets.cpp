/*
 * Maps addresses to registered factories and runs them at once or from a queue. Instantiate
 * creates an object and lets its template dress it; InstantiateAsync puts that same call into
 * later_, which BeginFrame drains. Assets load through LoadAny, which runs a factory on a cache
 * miss and keeps the result in cache_.
 */
#include "platform/scene/Assets.h"

#include "platform/core/Log.h"

namespace Skerrow {

void Assets::RegisterTemplate(const std::string& address, TemplateFactory factory) {
    templates_[address] = std::move(factory);
}

GameObject* Assets::Instantiate(const std::string& address, Transform* parent, std::optional<Vec3> position,
                                std::optional<Quat> rotation) {
    auto it = templates_.find(address);
    if (it == templates_.end()) {
        Log::Error("no object template at address '" + address + "'");
        return nullptr;
    }
    Scene* scene = parent ? &parent->gameObject().scene() : nullptr;
    GameObject& go = rt_.CreateObject(address, scene);
    if (parent) go.transform().SetParent(parent, false);
    if (position) go.transform().SetPosition(*position);
    if (rotation) go.transform().SetRotation(*rotation);
    // The template runs last, so it sees the root already parented and placed, and what it changes
    // there stands.
    it->second(go);
    return &go;
}

AsyncOp<GameObject*> Assets::InstantiateAsync(const std::string& address, Transform* parent,
                                              std::optional<Vec3> position, std::optional<Quat> rotation) {
    AsyncOp<GameObject*> op;
    if (!templates_.contains(address)) {
        const std::string msg = "no object template at address '" + address + "'";
        Log::Error(msg);
        op.Fail(msg);
        return op;
    }
    // A parent destroyed before the instance is made would dangle: remember it by id.
    const InstanceId parentId = parent ? parent->gameObject().GetInstanceID() : 0;
    // The captured parent only tells whether one was asked for and is never dereferenced here; p
    // comes from the live object with the same id.
    later_.push_back([this, op, address, parent, parentId, position, rotation]() mutable {
        Transform* p = nullptr;
        if (parent) {
            // Only use the parent if it is still alive.
            for (Scene* s : rt_.loadedScenes())
                for (auto& o : s->objects())
                    if (o->GetInstanceID() == parentId && !o->destroyed()) p = &o->transform();
            for (auto& o : rt_.persistentScene().objects())
                if (o->GetInstanceID() == parentId && !o->destroyed()) p = &o->transform();
            if (!p) {
                op.Fail("the parent of '" + address + "' was destroyed before it was instantiated");
                return;
            }
        }
        op.Complete(Instantiate(address, p, position, rotation));
    });
    return op;
}

void Assets::ReleaseInstance(GameObject* instance) {
    if (instance && !instance->destroyed()) rt_.Destroy(*instance);
}

std::any Assets::LoadAny(const std::string& address) {
    if (auto it = cache_.find(address); it != cache_.end()) return it->second;
    auto f = assetFactories_.find(address);
    if (f == assetFactories_.end()) {
        Log::Error("no asset at address '" + address + "'");
        return {};
    }
    std::any a = f->second();
    // A null pointer from the factory is cached too, so later loads give null without running it
    // again until the entry is erased.
    cache_[address] = a;
    return a;
}

void Assets::BeginFrame() {
    // Work queued by a running entry lands in the emptied later_ and waits for the next
    // BeginFrame, so this loop never walks a vector that is growing.
    auto work = std::move(later_);
    later_.clear();
    for (auto& w : work)
        w();
}

} // namespace Skerrow
