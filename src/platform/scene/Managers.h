#pragma once
// platform/scene/Managers: application-wide managers. One object of each, made from its object
// template when the application starts, before the first scene, and kept across scene loads.
//
// Offers: the Manager base class that such components derive from, and a registry of manager
// template addresses that the runner instantiates once at start-up (CreateAll). A template that is
// missing, or that carries no Manager, is logged as an error and skipped; the others still come up.
// Hides: that the objects live in the runtime's persistent scene.
#include <string>
#include <vector>

#include "platform/core/Runtime.h"

namespace Skerrow {

/// Base of the components that the manager framework creates; nothing else should create them.
class Manager : public Component {};

class Managers : public RuntimeSystem {
public:
    explicit Managers(Runtime& rt) : rt_(rt) {}

    /// Adds a manager's template address (once; a second registration is ignored).
    void Register(const std::string& templateAddress);
    /// Instantiates every registered template that has no live object yet and moves it to the
    /// persistent scene. Returns false when one of them could not be made.
    bool CreateAll();

    /// The first live manager of type T, or null.
    template <class T>
    T* Get() const {
        for (const Entry& e : entries_)
            if (e.object && !e.object->destroyed())
                if (T* t = e.object->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::string>& registered() const { return addresses_; }

    void OnObjectDestroyed(GameObject& go) override;

private:
    struct Entry {
        std::string address;
        GameObject* object = nullptr;
    };
    Runtime& rt_;
    std::vector<std::string> addresses_;
    std::vector<Entry> entries_;
};

} // namespace Skerrow
