/*
 * Brings each registered manager template to life once and remembers the live object under its
 * address. Register collects the addresses, CreateAll makes objects for those that have no live
 * one, and OnObjectDestroyed empties an entry so that a later CreateAll can fill it again.
 */
#include "platform/scene/Managers.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Assets.h"

namespace Skerrow {

void Managers::Register(const std::string& templateAddress) {
    if (std::find(addresses_.begin(), addresses_.end(), templateAddress) == addresses_.end())
        addresses_.push_back(templateAddress);
}

bool Managers::CreateAll() {
    Assets& assets = rt_.System<Assets>();
    bool ok = true;
    for (const std::string& address : addresses_) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.address == address; });
        if (it != entries_.end() && it->object) continue; // already up
        if (!assets.HasTemplate(address)) {
            Log::Error("manager template '" + address + "' is not registered");
            ok = false;
            continue;
        }
        // Built straight into the persistent scene: the manager is awake and enabled before any
        // scene object exists.
        Scene& previous = rt_.activeScene();
        // Instantiate runs with the persistent scene active. The former scene is put back before
        // the result is checked, so the failure paths below leave it active too.
        rt_.SetActiveScene(rt_.persistentScene());
        GameObject* go = assets.Instantiate(address);
        rt_.SetActiveScene(previous);
        if (!go) {
            ok = false;
            continue;
        }
        if (!go->GetComponent<Manager>()) {
            Log::Error("template '" + address + "' carries no manager component");
            rt_.Destroy(*go);
            ok = false;
            continue;
        }
        // An entry emptied by OnObjectDestroyed is reused, which keeps one entry per address.
        if (it != entries_.end())
            it->object = go;
        else
            entries_.push_back({address, go});
    }
    return ok;
}

void Managers::OnObjectDestroyed(GameObject& go) {
    for (Entry& e : entries_)
        if (e.object == &go) e.object = nullptr;
}

} // namespace Skerrow
