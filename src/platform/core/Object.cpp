/*
 * Keeps transforms, components and active state consistent as the scene hierarchy changes. Pose
 * setters store local values and end in Changed, which marks the subtree's world matrices stale;
 * they are rebuilt only when read. Activity flows downwards: SetActive and SetParent call
 * PropagateActive, which compares each component's enabledCalled_ flag with the present state and
 * runs the handlers that are due. Attach and SetEnabled keep the same flag, so OnEnable and
 * OnDisable alternate whichever path triggers them.
 */
#include "platform/core/Object.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Runtime.h"

namespace Skerrow {

// Increments before returning, so the first identifier is 1.
InstanceId NextInstanceId() {
    static std::atomic<InstanceId> next{0};
    return ++next;
}

// ---- Transform -------------------------------------------------------------------------------

void Transform::Changed() {
    // Only the transform whose own pose or parent changed gets a new version; descendants are
    // marked dirty but keep theirs.
    ++version_;
    ++changeCount_;
    // World matrices of the whole subtree are stale now. The walk's stack is kept between calls:
    // every moving object comes through here each frame.
    thread_local std::vector<Transform*> stack;
    stack.clear();
    stack.push_back(this);
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->worldDirty_ = true;
        for (Transform* c : t->children_)
            stack.push_back(c);
    }
}

// Recurses upwards only as far as the first ancestor with a valid matrix. This relies on Changed
// having marked every descendant whenever an ancestor moved.
Mat4 Transform::localToWorldMatrix() const {
    if (worldDirty_) {
        const Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        worldDirty_ = false;
    }
    return world_;
}

Vec3 Transform::position() const {
    return localToWorldMatrix().GetPosition();
}
void Transform::SetPosition(const Vec3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}
// Multiplies rotations up the parent chain instead of extracting them from the matrix, which also
// contains scale.
Quat Transform::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation_).Normalized() : localRotation_;
}
void Transform::SetRotation(const Quat& q) {
    SetLocalRotation(parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q.Normalized());
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}
Vec3 Transform::lossyScale() const {
    return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}
void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Changed();
}
void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = q;
    Changed();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Changed();
}
void Transform::LookAt(const Vec3& worldPoint, const Vec3& up) {
    const Vec3 d = worldPoint - position();
    // The limit is on squared length, so a target within about 1e-6 units leaves the rotation
    // alone, as it gives no usable direction.
    if (d.SqrLength() > 1e-12f) SetRotation(Quat::LookRotation(d, up));
}
// A null parent detaches the transform, and a new child goes last among its siblings. The cycle
// check starts at newParent itself, so parenting a transform to itself is refused too.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) return; // would make a cycle
    // The world pose has to be read before the links change, because afterwards it would be
    // computed through the new parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        localPosition_ = parent_ ? parent_->InverseTransformPoint(wp) : wp;
        localRotation_ = parent_ ? (parent_->rotation().Inverse() * wr).Normalized() : wr;
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        // A world scale of 2 under a parent scaled 4 becomes a local scale of 0.5. On an axis
        // where the parent's scale is 0, the world value is stored undivided.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    Changed();
    // The new parent may differ in active state, so the moved subtree may need its handlers run.
    gameObject_->PropagateActive(true);
}
Transform* Transform::Find(std::string_view childName) const {
    for (Transform* c : children_)
        if (c->gameObject().name() == childName) return c;
    return nullptr;
}
Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}
int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    std::erase(v, this);
    // Clamped after the removal, so with three children the largest index is 2, and asking for 5
    // puts this one last.
    index = std::clamp(index, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + index, this);
}

// ---- Component -------------------------------------------------------------------------------

Component::Component() : id_(NextInstanceId()) {}
Component::~Component() = default;

Transform& Component::transform() const {
    return gameObject_->transform();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // On an inactive object only the flag is stored; PropagateActive acts on it when the object
    // becomes active.
    if (!gameObject_ || destroyed_ || !gameObject_->activeInHierarchy()) return;
    if (e && !enabledCalled_) {
        // Set before the handler runs, so an OnEnable that disables its own component still gets
        // the matching OnDisable.
        enabledCalled_ = true;
        OnEnable();
    } else if (!e && enabledCalled_) {
        enabledCalled_ = false;
        gameObject_->runtime().StopRoutines(this);
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine r) {
    return gameObject_->runtime().StartRoutine(this, std::move(r));
}
void Component::StopRoutine(const RoutineHandle& h) {
    gameObject_->runtime().StopRoutine(h);
}
void Component::StopAllRoutines() {
    gameObject_->runtime().StopRoutines(this);
}
void Component::InvokeRepeating(const std::string& name, std::function<void()> fn, float delay,
                                float interval) {
    // Invoke passes an interval of 0 for a single call, so a zero or negative interval is raised
    // to 1e-4 to keep the timer repeating.
    gameObject_->runtime().AddTimer(this, name, std::move(fn), delay, interval > 0 ? interval : 1e-4f);
}
void Component::Invoke(const std::string& name, std::function<void()> fn, float delay) {
    gameObject_->runtime().AddTimer(this, name, std::move(fn), delay, 0);
}
void Component::CancelInvoke(const std::string& name) {
    gameObject_->runtime().CancelTimers(this, &name);
}
void Component::CancelInvoke() {
    gameObject_->runtime().CancelTimers(this, nullptr);
}
bool Component::IsInvoking(const std::string& name) const {
    return gameObject_->runtime().HasTimer(this, name);
}

// ---- GameObject ------------------------------------------------------------------------------

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), id_(NextInstanceId()), name_(std::move(name)), transform_(*this) {}
GameObject::~GameObject() = default;

Runtime& GameObject::runtime() const {
    return scene_->runtime();
}

// One inactive or destroyed ancestor is enough to make the whole subtree below it inactive.
bool GameObject::activeInHierarchy() const {
    if (!active_ || destroyed_) return false;
    const Transform* p = transform_.parent();
    return p ? p->gameObject().activeInHierarchy() : true;
}

// The owner is set and the component registered before Awake, so Awake can already use its object,
// transform and runtime. On an inactive object Awake waits until PropagateActive finds it active.
void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    runtime().Register(raw);
    if (activeInHierarchy()) {
        raw->awoken_ = true;
        raw->Awake();
        // Checked again after Awake, which may have disabled the component, or toggled it off and
        // on so that OnEnable has already run.
        if (raw->enabled_ && !raw->destroyed_ && !raw->enabledCalled_) {
            raw->enabledCalled_ = true;
            raw->OnEnable();
        }
    }
}

void GameObject::SetActive(bool a) {
    if (active_ == a) return;
    const bool was = activeInHierarchy();
    active_ = a;
    PropagateActive(was);
}

// Brings components in this subtree in line with the hierarchy's active state.
void GameObject::PropagateActive(bool) {
    // The argument is ignored: the flags on each component tell what is due, so a call when
    // nothing has changed runs no handlers.
    const bool now = activeInHierarchy();
    // Snapshot: handlers may add components.
    std::vector<Component*> comps;
    for (auto& c : components_)
        comps.push_back(c.get());
    for (Component* c : comps) {
        if (c->destroyed_) continue;
        if (now) {
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            if (c->enabled_ && !c->enabledCalled_) {
                c->enabledCalled_ = true;
                c->OnEnable();
            }
        } else if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            runtime().StopRoutines(c);
            c->OnDisable();
        }
    }
    // Copied, since handlers run further down may add or re-parent children and so alter the list
    // being walked.
    const auto kids = transform_.children();
    for (Transform* ch : kids)
        ch->gameObject().PropagateActive(true);
}

} // namespace Skerrow
