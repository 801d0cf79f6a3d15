#pragma once
// Virtual-camera fixtures shared by the vcam and cameras tests: shots made the way a scene makes
// them (configured while inactive, then switched on) and the name of a brain's live camera.
#include <string>

#include "platform/core/Runtime.h"
#include "platform/vcam/CameraBrain.h"
#include "platform/vcam/VirtualCamera.h"

namespace Skerrow::Test {

inline VirtualCamera& MakeShot(Runtime& rt, const std::string& name, Vec3 position, int priority,
                               Transform* parent = nullptr) {
    GameObject& go = rt.CreateObject(name);
    go.SetActive(false);
    if (parent) go.transform().SetParent(parent, false);
    go.transform().SetPosition(position);
    auto& c = go.AddComponent<VirtualCamera>();
    c.priority = priority;
    go.SetActive(true);
    return c;
}

inline std::string LiveName(const CameraBrain& brain) {
    const VirtualCameraBase* c = brain.ActiveVirtualCamera();
    return c ? c->gameObject().name() : "none";
}

} // namespace Skerrow::Test
