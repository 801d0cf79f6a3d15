#pragma once
// platform/scene/SceneManager: the build list of scenes and loading them.
//
// A scene is built by code: each build-list entry has a name and a function that creates the
// scene's objects. Loads run at the end of the frame that asked for them: a Single load unloads
// every loaded scene except the persistent one (objects marked DontDestroyOnLoad survive) and
// makes the new scene active; an Additive load adds the scene beside the others. sceneLoaded is
// raised after the new scene's objects are created and enabled. A name or index that is not in
// the build list fails the load with an error naming it, and nothing is loaded.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Runtime.h"

namespace Skerrow {

enum class LoadSceneMode { Single, Additive };

struct SceneDefinition {
    std::string name;
    std::function<void(Scene&)> build; // creates the scene's objects (in that scene)
};

class SceneManager : public RuntimeSystem {
public:
    explicit SceneManager(Runtime& rt) : rt_(rt) {}

    void SetBuildList(std::vector<SceneDefinition> scenes) { build_ = std::move(scenes); }
    void AddToBuildList(SceneDefinition def) { build_.push_back(std::move(def)); }
    int sceneCountInBuildSettings() const { return static_cast<int>(build_.size()); }
    /// Build index of a scene name, or -1.
    int GetBuildIndexByName(const std::string& name) const;
    std::string GetNameByBuildIndex(int index) const;

    AsyncOp<Scene*> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    AsyncOp<Scene*> LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    /// Unloads a loaded scene at the end of the frame.
    AsyncOp<bool> UnloadSceneAsync(Scene& scene);
    /// Loads at once (start-up and tests); returns null on an unknown index.
    Scene* LoadSceneNow(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);

    Scene& GetActiveScene() { return rt_.activeScene(); }
    bool loadPending() const { return !pending_.empty(); }

    /// Raised after a scene's objects exist and are enabled.
    Event<Scene&, LoadSceneMode> sceneLoaded;
    Event<Scene&> sceneUnloaded;

    void EndFrame() override;

private:
    struct Pending {
        int index;
        LoadSceneMode mode;
        AsyncOp<Scene*> op;
    };
    Scene* DoLoad(int index, LoadSceneMode mode);
    Runtime& rt_;
    std::vector<SceneDefinition> build_;
    std::vector<Pending> pending_;
    std::vector<std::pair<Scene*, AsyncOp<bool>>> unloads_;
};

} // namespace Skerrow
