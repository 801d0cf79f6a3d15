#pragma once
// platform/core/Object: scene objects, their transforms and their components.
//
// A GameObject lives in a Scene, owns a Transform and a list of Components, and carries a name, a
// tag, a layer (0..31) and an active flag. Every GameObject and Component has an instance
// identifier, unique for the run. Destroy takes effect at the end of the frame.
//
// Components override the entry points they need; the engine calls only those (a base entry point
// that runs once marks the component so the engine skips it from then on). Order within a frame
// is the engine's (see Runtime.h).
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/math/Math.h"

namespace Skerrow {

class Runtime;
class GameObject;
class Scene;
class Collider;

using InstanceId = int;

/// Layers are 0..31; masks are bit sets of layers.
using LayerMask = uint32_t;

class Transform {
public:
    explicit Transform(GameObject& owner) : gameObject_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *gameObject_; }

    // World-space pose.
    Vec3 position() const;
    void SetPosition(const Vec3& p);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(const Vec3& deg) { SetRotation(Quat::Euler(deg)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    /// Approximate world scale (product of local scales, ignoring skew).
    Vec3 lossyScale() const;

    // Pose relative to the parent.
    const Vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p);
    const Quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q);
    const Vec3& localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vec3& deg) { SetLocalRotation(Quat::Euler(deg)); }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }

    // Axes of the world rotation; setting one turns the object so that axis points along v.
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    void SetUp(const Vec3& v) { SetRotation(Quat::FromToRotation(Vec3::Up(), v)); }
    void SetForward(const Vec3& v) { SetRotation(Quat::LookRotation(v)); }
    void SetRight(const Vec3& v) { SetRotation(Quat::FromToRotation(Vec3::Right(), v)); }

    Vec3 TransformPoint(const Vec3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vec3 InverseTransformPoint(const Vec3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return rotation().Inverse() * d; }
    Vec3 TransformVector(const Vec3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vec3& eulerDeg) { SetLocalRotation(localRotation_ * Quat::Euler(eulerDeg)); }
    void LookAt(const Vec3& worldPoint, const Vec3& up = Vec3::Up());

    // Hierarchy.
    Transform* parent() const { return parent_; }
    /// Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    Transform* Find(std::string_view childName) const; // direct children only
    Transform& root();
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);

    /// Counts changes of the local pose; physics uses it to notice moved objects.
    uint64_t version() const { return version_; }
    /// Counts pose and parent changes of every transform in the run, so physics can tell in O(1)
    /// that nothing moved since it last synchronised.
    static uint64_t changeCount() { return changeCount_; }

private:
    friend class GameObject;
    friend class Runtime;
    void Changed();
    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    uint64_t version_ = 0;
    static inline uint64_t changeCount_ = 0;
    mutable bool worldDirty_ = true;
    mutable Mat4 world_;
};

class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    InstanceId GetInstanceID() const { return id_; }

    bool enabled() const { return enabled_; }
    /// Enabling or disabling calls OnEnable / OnDisable when the object is active.
    void SetEnabled(bool e);
    /// Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // ---- entry points the engine calls (override what you need) ----
    virtual void Awake() { skip_ |= kAwake; }       // once, when created on an active object
    virtual void OnEnable() { skip_ |= kOnEnable; } // each time it becomes active and enabled
    virtual void OnDisable() { skip_ |= kOnDisable; }
    virtual void Start() { skip_ |= kStart; }             // once, before its first update
    virtual void FixedUpdate() { skip_ |= kFixedUpdate; } // each physics step, before the simulation
    virtual void Update() { skip_ |= kUpdate; }           // each frame
    virtual void LateUpdate() { skip_ |= kLateUpdate; }   // each frame after all updates and routines
    virtual void OnTriggerEnter(Collider& other) {
        (void)other;
        skip_ |= kTrigger;
    }
    virtual void OnDestroy() { skip_ |= kOnDestroy; }
    virtual void OnApplicationQuit() { skip_ |= kQuit; }

    // ---- routines and timers ----
    /// Starts a routine owned by this component: it runs at once up to its first wait, then is
    /// resumed by the engine. It stops when the component is disabled or destroyed.
    RoutineHandle StartRoutine(Routine r);
    void StopRoutine(const RoutineHandle& h);
    void StopAllRoutines();
    /// Calls fn every `interval` game seconds after `delay`, under `name`, until cancelled or the
    /// component is destroyed. A second timer with the same name runs alongside the first.
    void InvokeRepeating(const std::string& name, std::function<void()> fn, float delay, float interval);
    /// Calls fn once after `delay` game seconds.
    void Invoke(const std::string& name, std::function<void()> fn, float delay);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    enum Skip : uint32_t {
        kAwake = 1,
        kOnEnable = 2,
        kOnDisable = 4,
        kStart = 8,
        kFixedUpdate = 16,
        kUpdate = 32,
        kLateUpdate = 64,
        kTrigger = 128,
        kOnDestroy = 256,
        kQuit = 512
    };
    bool Overrides(Skip s) const { return (skip_ & s) == 0; }

private:
    friend class GameObject;
    friend class Runtime;
    GameObject* gameObject_ = nullptr;
    InstanceId id_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // OnEnable ran more recently than OnDisable
    bool destroyed_ = false;
    uint32_t skip_ = 0;
};

class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    InstanceId GetInstanceID() const { return id_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool a);
    bool destroyed() const { return destroyed_; }

    /// Adds a component; Awake and OnEnable run at once when the object is active.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    /// Calls f(T&) for each live component of type T, in order, without building a list.
    template <class T, class F>
    void ForEachComponent(F&& f) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) f(*t);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    /// Depth-first over this object and its descendants; inactive ones only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (includeInactive || activeInHierarchy())
            if (T* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (T* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// The runtime of this object's scene.
    Runtime& runtime() const;

private:
    friend class Runtime;
    friend class Component;
    friend class Scene;
    friend class Transform;
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (includeInactive || activeInHierarchy())
            for (auto* c : GetComponents<T>())
                out.push_back(c);
        for (Transform* ch : transform_.children())
            ch->gameObject().CollectInChildren<T>(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c);
    void PropagateActive(bool wasActive);

    Scene* scene_;
    InstanceId id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool destroyed_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

/// Next instance identifier of the run (objects and components share the sequence).
InstanceId NextInstanceId();

} // namespace Skerrow
