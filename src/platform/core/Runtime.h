#pragma once
// platform/core/Runtime: the engine runtime. The frame loop, the clocks, scenes as object containers, and the
// registry of engine systems (physics, assets, scene loading, rendering, input, audio plug in here).
//
// One frame, in order:
//   1. systems' BeginFrame (input events, asset completions), then Start of new components
//   2. physics steps: the fixed step accumulates from scaled time, at most maxPhysicsSteps per
//      frame; each step runs components' FixedUpdate, then systems' FixedStep (the simulation and
//      its trigger-enter callbacks)
//   3. components' Update
//   4. routines resume
//   5. components' LateUpdate, then systems' AfterLateUpdate
//   6. systems' Render (per camera: before-render notifications, then the pipeline)
//   7. end of frame: destroys take effect, then systems' EndFrame (scene loads)
// A time scale of 0 stops physics and scaled time, not the frame loop.
//
// (Named Runtime, not Engine: Engine is the boat's outboard motor in the game.)
// Runtime::Current() is the runtime whose frame is running (the last one constructed); the static
// Time accessors read it. Tests construct their own Runtime.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace Skerrow {

class Runtime;

/// A container of objects: a loaded level, the menu, or the persistent scene that holds objects
/// marked to survive scene loads.
class Scene {
public:
    Scene(Runtime& runtime, std::string name, int buildIndex);
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    int handle() const { return handle_; }
    Runtime& runtime() const { return *runtime_; }
    /// Objects without a parent, in creation order.
    std::vector<GameObject*> GetRootGameObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

private:
    friend class Runtime;
    Runtime* runtime_;
    std::string name_;
    int buildIndex_;
    int handle_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

/// A service the engine drives at fixed points of the frame. Override the hooks you need.
class RuntimeSystem {
public:
    virtual ~RuntimeSystem() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(float dt) { (void)dt; }
    virtual void AfterLateUpdate() {}
    virtual void Render() {}
    virtual void EndFrame() {}
    /// Called before an object is destroyed (a system may hold pointers to its components).
    virtual void OnObjectDestroyed(GameObject& go) { (void)go; }
    virtual void Shutdown() {}
};

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* Current();

    // ---- clocks ----
    float time() const { return inFixedStep_ ? fixedTime_ : time_; } // scaled game time
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledTime() const { return unscaledTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedTime() const { return fixedTime_; } // the physics clock
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float dt) { fixedDeltaTime_ = dt > 0 ? dt : fixedDeltaTime_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    int frameCount() const { return frameCount_; }
    int maxPhysicsSteps() const { return maxPhysicsSteps_; }
    void SetMaxPhysicsSteps(int n) { maxPhysicsSteps_ = n < 1 ? 1 : n; }
    /// The frame rate the windowed loop aims for (-1: as fast as it can).
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    bool inFixedStep() const { return inFixedStep_; }
    /// Nothing this runtime simulates is ever drawn or watched (a headless run). Work that only
    /// feeds the picture (trails, camera placement, spinning props) may then be skipped; it must
    /// never change what the simulation does. Off by default, so tests see every frame's work.
    bool unseen() const { return unseen_; }
    void SetUnseen(bool unseen) { unseen_ = unseen; }

    // ---- the loop ----
    /// Runs one whole frame that lasted `unscaledDt` real seconds.
    void Frame(float unscaledDt);
    /// Asks the main loop to stop after this frame.
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    /// Calls OnApplicationQuit on every component and shuts systems down. Called once.
    void Quit();

    // ---- objects ----
    /// Creates an active object in `scene` (the active scene when null).
    GameObject& CreateObject(std::string name, Scene* scene = nullptr);
    /// Marks the object and its descendants; they go at the end of the frame.
    void Destroy(GameObject& go);
    void Destroy(Component& c);
    /// Moves a root object (and its children) into the persistent scene.
    void DontDestroyOnLoad(GameObject& go);
    GameObject* Find(std::string_view name) const;       // active objects only
    GameObject* FindWithTag(std::string_view tag) const; // active objects only
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType() const {
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c); t && !c->destroyed_ && c->isActiveAndEnabled()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c); t && !c->destroyed_ && c->isActiveAndEnabled())
                out.push_back(t);
        return out;
    }

    // ---- scenes ----
    Scene& activeScene() { return *activeScene_; }
    void SetActiveScene(Scene& s) { activeScene_ = &s; }
    Scene& persistentScene() { return *scenes_.front(); }
    std::vector<Scene*> loadedScenes() const; // excluding the persistent scene
    Scene& CreateScene(std::string name, int buildIndex);
    /// Destroys every object of the scene now and removes it.
    void UnloadSceneNow(Scene& s);

    // ---- systems ----
    /// The system of type T, created (default-constructed) on first use.
    /// Components ask for their systems every frame: the lookup is an index, not a hash.
    template <class T>
    T& System() {
        if (T* found = FindSystem<T>()) return *found;
        auto s = std::make_unique<T>(*this); // may make other systems first
        T& ref = *s;
        const size_t slot = SystemSlot<T>();
        if (bySlot_.size() <= slot) bySlot_.resize(slot + 1, nullptr);
        bySlot_[slot] = &ref;
        systems_.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* FindSystem() const {
        const size_t slot = SystemSlot<T>();
        return slot < bySlot_.size() ? static_cast<T*>(bySlot_[slot]) : nullptr;
    }

    // ---- routines ----
    RoutineHandle StartRoutine(Component* owner, Routine r);
    void StopRoutine(const RoutineHandle& h);
    void StopRoutines(Component* owner);
    size_t routineCount() const { return routines_.size(); }

    // ---- timers (Component::InvokeRepeating) ----
    void AddTimer(Component* owner, const std::string& name, std::function<void()> fn, float delay,
                  float interval);
    void CancelTimers(Component* owner, const std::string* name);
    bool HasTimer(const Component* owner, const std::string& name) const;

    /// Raised at the start of every frame, before systems' BeginFrame.
    Event<> beforeFrame;

    // ---- profiling ----
    /// Time spent in the engine's calls into components and systems, summed by class. Off by
    /// default; while off it costs nothing but a test per call.
    struct ProfileEntry {
        std::string type; // the class's (implementation-defined) name
        double seconds = 0;
        long calls = 0;
    };
    void SetProfiling(bool on) { profiling_ = on; }
    bool profiling() const { return profiling_; }
    /// The classes seen since the last reset, most time first.
    std::vector<ProfileEntry> Profile() const;
    void ResetProfile() { profile_.clear(); }

private:
    friend class Component;
    friend class GameObject;
    struct Timer {
        Component* owner;
        std::string name;
        std::function<void()> fn;
        float next, interval; // interval <= 0: once
        bool dead = false;
    };
    void Register(Component* c);
    void EnsureStarted(Component* c);
    template <class F>
    void ForEachComponent(Component::Skip entry, F&& f);
    void ResumeRoutines();
    void RunTimers();
    void FlushDestroys();
    void DestroyNow(GameObject& go);
    void DestroyComponentNow(Component& c);
    void ResumeOne(const std::shared_ptr<detail::RoutineState>& s);

    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    std::vector<Component*> components_; // creation order
    std::vector<Component*> unstarted_;  // of those, the ones whose Start has not run yet
    // Per entry point (FixedUpdate, Update, LateUpdate): the components that override it, in
    // creation order, remade when components come or go. Most components override none.
    struct EntryList {
        std::vector<Component*> items;
        uint64_t version = ~uint64_t{0};
    };
    EntryList entryLists_[3];
    uint64_t componentsVersion_ = 0;
    std::vector<GameObject*> pendingObjectDestroys_;
    std::vector<Component*> pendingComponentDestroys_;
    std::vector<std::shared_ptr<detail::RoutineState>> routines_;
    std::vector<Timer> timers_;
    std::vector<std::unique_ptr<RuntimeSystem>> systems_;
    std::vector<RuntimeSystem*> bySlot_; // by SystemSlot<T>()

    float time_ = 0, deltaTime_ = 0, unscaledTime_ = 0, unscaledDeltaTime_ = 0;
    float fixedTime_ = 0, fixedDeltaTime_ = 0.02f, accumulator_ = 0, timeScale_ = 1;
    int frameCount_ = 0, maxPhysicsSteps_ = 8, targetFrameRate_ = -1;
    bool inFixedStep_ = false, quitRequested_ = false, quit_ = false;
    bool profiling_ = false;
    bool unseen_ = false;
    bool freePending_ = false; // something was destroyed since the last free
    struct ProfileSum {
        double seconds = 0;
        long calls = 0;
    };
    std::unordered_map<std::type_index, ProfileSum> profile_;
    template <class T, class F>
    void Timed(T& who, F&& f);
    // A small number per system type, the same in every runtime.
    static size_t NextSystemSlot();
    template <class T>
    static size_t SystemSlot() {
        static const size_t slot = NextSystemSlot();
        return slot;
    }
    Runtime* previous_ = nullptr;
};

/// Shorthands for the running engine's clocks.
namespace Time {
inline float time() {
    return Runtime::Current()->time();
}
inline float deltaTime() {
    return Runtime::Current()->deltaTime();
}
inline float unscaledTime() {
    return Runtime::Current()->unscaledTime();
}
inline float unscaledDeltaTime() {
    return Runtime::Current()->unscaledDeltaTime();
}
inline float fixedTime() {
    return Runtime::Current()->fixedTime();
}
inline float fixedDeltaTime() {
    return Runtime::Current()->fixedDeltaTime();
}
inline float timeScale() {
    return Runtime::Current()->timeScale();
}
inline void SetTimeScale(float s) {
    Runtime::Current()->SetTimeScale(s);
}
inline int frameCount() {
    return Runtime::Current()->frameCount();
}
} // namespace Time

} // namespace Skerrow
