#pragma once
// platform/scene/Assets: object templates and assets registered under addresses.
//
// A template is a function that dresses a fresh root object (adds children and components).
// InstantiateAsync creates the instance at the start of a later frame and completes the returned
// operation then; Instantiate does it at once. Release destroys an instance (end of frame). Assets
// of any type load by address from registered factories and are cached until released. An
// unknown address fails the operation with an error that names it.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Runtime.h"

namespace Skerrow {

class Assets : public RuntimeSystem {
public:
    using TemplateFactory = std::function<void(GameObject& root)>;

    explicit Assets(Runtime& rt) : rt_(rt) {}

    void RegisterTemplate(const std::string& address, TemplateFactory factory);
    bool HasTemplate(const std::string& address) const { return templates_.contains(address); }

    /// Completes on the next frame with the new root object (in the active scene, or under parent).
    AsyncOp<GameObject*> InstantiateAsync(const std::string& address, Transform* parent = nullptr,
                                          std::optional<Vec3> position = {},
                                          std::optional<Quat> rotation = {});
    /// Creates the instance now; null (and a logged error) for an unknown address.
    GameObject* Instantiate(const std::string& address, Transform* parent = nullptr,
                            std::optional<Vec3> position = {}, std::optional<Quat> rotation = {});
    /// Destroys an instance at the end of the frame.
    void ReleaseInstance(GameObject* instance);

    template <class T>
    void RegisterAsset(const std::string& address, std::function<std::shared_ptr<T>()> factory) {
        assetFactories_[address] = [f = std::move(factory)]() -> std::any { return std::shared_ptr<T>(f()); };
        cache_.erase(address);
    }
    /// The asset at `address` (cached), or null when unknown or of another type.
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& address) {
        std::any a = LoadAny(address);
        if (auto* p = std::any_cast<std::shared_ptr<T>>(&a)) return *p;
        return nullptr;
    }
    /// Completes on the next frame.
    template <class T>
    AsyncOp<std::shared_ptr<T>> LoadAssetAsync(const std::string& address) {
        AsyncOp<std::shared_ptr<T>> op;
        later_.push_back([this, op, address]() mutable {
            auto a = LoadAsset<T>(address);
            if (a)
                op.Complete(a);
            else
                op.Fail("no asset of that type at address '" + address + "'");
        });
        return op;
    }
    void ReleaseAsset(const std::string& address) { cache_.erase(address); }

    void BeginFrame() override;

private:
    std::any LoadAny(const std::string& address);
    Runtime& rt_;
    std::map<std::string, TemplateFactory> templates_;
    std::map<std::string, std::function<std::any()>> assetFactories_;
    std::map<std::string, std::any> cache_;
    std::vector<std::function<void()>> later_;
};

} // namespace Skerrow
