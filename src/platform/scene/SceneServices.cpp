/*
 * Lets game code ask for a scene or the main camera through global hooks that the application
 * sets. Loading by name ends in loading by index, which checks the index and hands a single load
 * to the registered loader, or to the SceneManager when there is none. Loading needs a current
 * Runtime.
 */
#include "platform/scene/SceneServices.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"

namespace Skerrow::SceneServices {
namespace {
std::function<void(int)> g_singleLoader;
Camera* g_mainCamera = nullptr;
InstanceId g_mainCameraId = 0; // tells a destroyed camera from a new one at the same address
} // namespace

bool LoadScene(const std::string& scenePath, LoadSceneMode mode) {
    SceneManager& sm = Runtime::Current()->System<SceneManager>();
    std::string name = scenePath;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    // The test for dot > 0 keeps a name whose only dot comes first, such as ".test", whole.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    const int index = sm.GetBuildIndexByName(name);
    if (index < 0) {
        Log::Error("cannot load scene '" + scenePath + "': it is not in the build list");
        return false;
    }
    return LoadScene(index, mode);
}

bool LoadScene(int buildIndex, LoadSceneMode mode) {
    if (mode != LoadSceneMode::Single && mode != LoadSceneMode::Additive)
        throw std::out_of_range("mode: " + std::to_string(static_cast<int>(mode)) +
                                " is not a scene load mode");
    SceneManager& sm = Runtime::Current()->System<SceneManager>();
    if (buildIndex < 0 || buildIndex >= sm.sceneCountInBuildSettings()) {
        Log::Error("cannot load scene with build index " + std::to_string(buildIndex) +
                   ": the build list has " + std::to_string(sm.sceneCountInBuildSettings()) + " scenes");
        return false;
    }
    if (mode == LoadSceneMode::Single && g_singleLoader)
        g_singleLoader(buildIndex);
    else
        sm.LoadSceneAsync(buildIndex, mode);
    // True means that the load was requested; it may still be to come.
    return true;
}

void SetSingleLoader(std::function<void(int)> loader) {
    g_singleLoader = std::move(loader);
}

Camera* MainCamera() {
    if (!g_mainCamera) return nullptr;
    // Looks for the pointer among the listed cameras before reading an id, so the stored pointer
    // itself is not followed.
    for (Camera* c : Camera::everyCamera())
        if (c == g_mainCamera && c->GetInstanceID() == g_mainCameraId) return c;
    return nullptr;
}

void SetMainCamera(Camera* camera) {
    g_mainCamera = camera;
    g_mainCameraId = camera ? camera->GetInstanceID() : 0;
}

} // namespace Skerrow::SceneServices
