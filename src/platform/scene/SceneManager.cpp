/*
 * Queues scene loads and unloads and carries them out in EndFrame, unloads first, then loads in
 * the order they were asked for. An async load checks its scene at once and fails the operation
 * without queueing it when the build list has no such entry. LoadSceneNow skips the queue and
 * shares DoLoad with EndFrame.
 */
#include "platform/scene/SceneManager.h"

#include "platform/core/Log.h"

namespace Skerrow {

int SceneManager::GetBuildIndexByName(const std::string& name) const {
    // With duplicate names the first entry wins.
    for (size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name) return static_cast<int>(i);
    return -1;
}
std::string SceneManager::GetNameByBuildIndex(int index) const {
    return index >= 0 && index < static_cast<int>(build_.size()) ? build_[index].name : std::string();
}

AsyncOp<Scene*> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    AsyncOp<Scene*> op;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size())) {
        const std::string msg = "cannot load scene with build index " + std::to_string(buildIndex) +
                                ": the build list has " + std::to_string(build_.size()) + " scenes";
        Log::Error(msg);
        op.Fail(msg);
        return op;
    }
    pending_.push_back({buildIndex, mode, op});
    return op;
}

AsyncOp<Scene*> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    const int index = GetBuildIndexByName(name);
    if (index < 0) {
        AsyncOp<Scene*> op;
        const std::string msg = "cannot load scene '" + name + "': it is not in the build list";
        Log::Error(msg);
        op.Fail(msg);
        return op;
    }
    return LoadSceneAsync(index, mode);
}

AsyncOp<bool> SceneManager::UnloadSceneAsync(Scene& scene) {
    AsyncOp<bool> op;
    unloads_.push_back({&scene, op});
    return op;
}

Scene* SceneManager::LoadSceneNow(int buildIndex, LoadSceneMode mode) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size())) {
        Log::Error("cannot load scene with build index " + std::to_string(buildIndex));
        return nullptr;
    }
    return DoLoad(buildIndex, mode);
}

// Expects an index that the caller has checked.
Scene* SceneManager::DoLoad(int index, LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) {
        for (Scene* s : rt_.loadedScenes()) {
            // Raised while the scene still exists, so a listener can read it.
            sceneUnloaded.Raise(*s);
            rt_.UnloadSceneNow(*s);
        }
    }
    Scene& scene = rt_.CreateScene(build_[index].name, index);
    Scene& previous = rt_.activeScene();
    // Made active before its objects are built, so that what the build function creates lands in
    // this scene. An additive load gives the former scene its place back afterwards.
    rt_.SetActiveScene(scene);
    if (mode == LoadSceneMode::Single) // drop the empty stand-in left when the old scene went
        for (Scene* s : rt_.loadedScenes())
            if (s != &scene && s->buildIndex() < 0 && s->GetRootGameObjects().empty()) rt_.UnloadSceneNow(*s);
    if (build_[index].build) build_[index].build(scene);
    if (mode == LoadSceneMode::Additive) rt_.SetActiveScene(previous);
    sceneLoaded.Raise(scene, mode);
    return &scene;
}

void SceneManager::EndFrame() {
    // The queue is taken out first: a request made by a listener during the loop lands in the
    // emptied list and waits for the next EndFrame.
    auto unloads = std::move(unloads_);
    unloads_.clear();
    for (auto& [scene, op] : unloads) {
        bool found = false;
        for (Scene* s : rt_.loadedScenes())
            found |= s == scene;
        // The search compares addresses without touching the scene, which may be gone. A second
        // request for the same scene fails here instead of unloading it twice.
        if (!found) {
            op.Fail("scene is not loaded");
            continue;
        }
        sceneUnloaded.Raise(*scene);
        rt_.UnloadSceneNow(*scene);
        op.Complete(true);
    }
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& p : pending)
        p.op.Complete(DoLoad(p.index, p.mode));
}

} // namespace Skerrow
