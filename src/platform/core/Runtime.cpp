/*
 * Drives the game: Frame advances the clocks, starts new components, runs fixed steps, updates,
 * timers, routines, late updates and systems in a fixed order, and then frees what was destroyed.
 * Scenes own their objects and objects own their components, while components_, unstarted_ and
 * entryLists_ hold plain pointers to them. Destruction therefore has two stages: objects and
 * components are first marked destroyed, with their callbacks run, and FlushDestroys later clears
 * the plain pointers before deleting. componentsVersion_ tells the cached entry lists when they
 * must be rebuilt.
 */
#include "platform/core/Runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

#include "platform/core/Log.h"

namespace Skerrow {
namespace {
// Routine waits have no runtime passed to them and reach it through this pointer, so it must be
// set whenever a routine can run.
Runtime* g_current = nullptr;
// Incremented before use, so the first scene gets handle 1. The count is shared by all runtimes
// and handles are not reused.
int g_sceneHandles = 0;
} // namespace

// ---- Scene -----------------------------------------------------------------------------------

Scene::Scene(Runtime& runtime, std::string name, int buildIndex)
    : runtime_(&runtime), name_(std::move(name)), buildIndex_(buildIndex), handle_(++g_sceneHandles) {}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->transform().parent() && !o->destroyed()) out.push_back(o.get());
    return out;
}

// ---- routines --------------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
    // Rethrowing is the way to learn the exception's type here. Once this returns, the coroutine
    // stands at its final suspend point, and ResumeOne sees it as done and frees it.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine stopped by an error: ") + e.what());
    } catch (...) {
        Log::Error("routine stopped by an unknown error");
    }
}

bool Routine::await_suspend(Handle parent) {
    Runtime* rt = Runtime::Current();
    // The child gets the parent's owner, so stopping that owner's routines ends both. This Routine
    // is empty afterwards, as the runtime now holds the coroutine frame.
    RoutineHandle child = rt->StartRoutine(parent.promise().state->owner, std::move(*this));
    if (child.Done()) return false; // finished without waiting: carry on at once
    auto s = child.state();
    // The captured state outlives the child's coroutine frame, so the parent can still read done
    // after that frame is destroyed. A child that was stopped also counts as ended and releases
    // the parent.
    parent.promise().state->ready = [s] { return s->done; };
    return true;
}

void NextFrame::await_suspend(Routine::Handle h) const {
    const int frame = Runtime::Current()->frameCount();
    // Must be strictly greater: a routine that waits during Update of frame 10 is polled later in
    // frame 10, where 10 > 10 holds it back, and goes on in frame 11.
    h.promise().state->ready = [frame] { return Runtime::Current()->frameCount() > frame; };
}
void WaitSeconds::await_suspend(Routine::Handle h) const {
    // The deadline is fixed when the wait begins: 3 seconds from time 10 resumes in the first
    // frame whose time is at least 13, with no correction for the overshoot.
    const float until = Runtime::Current()->time() + seconds;
    h.promise().state->ready = [until] { return Runtime::Current()->time() >= until; };
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    // unscaledTime_ advances by the full frame length, without the cap that Frame puts on game
    // time, so one long frame can use up the whole wait.
    const float until = Runtime::Current()->unscaledTime() + seconds;
    h.promise().state->ready = [until] { return Runtime::Current()->unscaledTime() >= until; };
}

// Takes the coroutine frame over from the Routine. From here on it is destroyed in one place only,
// by whichever of this function, ResumeOne, StopRoutine or the destructor ends it, and done
// records that this has happened.
RoutineHandle Runtime::StartRoutine(Component* owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    // Copied out of the promise because the promise dies with the coroutine frame, while the state
    // must survive for handles.
    auto state = h.promise().state;
    state->handle = h;
    state->owner = owner;
    if (owner && !owner->isActiveAndEnabled()) {
        // Like a disabled component's routines: it never runs.
        h.destroy();
        state->done = true;
        return RoutineHandle(state);
    }
    // Listed before its first run, so a StopRoutines call made during that run finds it.
    routines_.push_back(state);
    ResumeOne(state);
    return RoutineHandle(state);
}

void Runtime::ResumeOne(const std::shared_ptr<detail::RoutineState>& s) {
    if (s->done) return;
    // Cleared before resuming so that the next wait installs its own condition and an old one
    // cannot linger.
    s->ready = nullptr;
    s->running = true;
    s->handle.resume();
    s->running = false;
    // A stop asked for while the routine was running is carried out here, now that it is suspended
    // or finished.
    if (s->handle.done() || s->stopRequested) {
        s->handle.destroy();
        s->done = true;
    }
}

void Runtime::StopRoutine(const RoutineHandle& h) {
    auto s = h.state();
    if (!s || s->done) return;
    // Destroying a coroutine that is executing is undefined behavior, so a routine that stops
    // itself is only flagged and runs on to its next suspension.
    if (s->running) {
        s->stopRequested = true;
        return;
    }
    s->handle.destroy();
    s->done = true;
}

// Only marks entries as done and leaves them in the list; ResumeRoutines and FlushDestroys remove
// them later.
void Runtime::StopRoutines(Component* owner) {
    for (auto& s : routines_)
        if (s->owner == owner && !s->done) StopRoutine(RoutineHandle(s));
}

void Runtime::ResumeRoutines() {
    // Resumed code may start routines and so grow routines_, hence the copy. New routines are not
    // polled until the next pass. A parent stands before its child in the list, so it notices a
    // child that ends in this pass one frame later.
    const auto snapshot = routines_;
    for (const auto& s : snapshot) {
        if (s->done || s->running) continue;
        // A routine without an owner is not tied to any component's state and is always polled.
        if (s->owner && !s->owner->isActiveAndEnabled()) continue;
        if (s->ready && !s->ready()) continue;
        ResumeOne(s);
    }
    std::erase_if(routines_, [](const auto& s) { return s->done; });
}

// ---- timers ----------------------------------------------------------------------------------

void Runtime::AddTimer(Component* owner, const std::string& name, std::function<void()> fn, float delay,
                       float interval) {
    // A negative delay counts as 0, which makes the timer due at the next RunTimers. An interval
    // of 0 or less means it fires once.
    timers_.push_back({owner, name, std::move(fn), time_ + std::max(0.0f, delay), interval});
}
// A null name cancels all of the owner's timers. Entries are only marked, because a callback may
// call this while RunTimers is walking the vector.
void Runtime::CancelTimers(Component* owner, const std::string* name) {
    for (auto& t : timers_)
        if (t.owner == owner && (!name || t.name == *name)) t.dead = true;
}
bool Runtime::HasTimer(const Component* owner, const std::string& name) const {
    for (auto& t : timers_)
        if (!t.dead && t.owner == owner && t.name == name) return true;
    return false;
}
// A repeating timer catches up on missed beats: with next at 1.0, an interval of 0.5 and time_ at
// 2.0 it fires for 1.0, 1.5 and 2.0 in one pass. While its owner is inactive, next stands still,
// so the missed beats fire once the owner is active again.
void Runtime::RunTimers() {
    for (size_t i = 0; i < timers_.size(); ++i) {
        // Index access: a timer callback may add timers.
        while (!timers_[i].dead && timers_[i].next <= time_) {
            if (!timers_[i].owner->isActiveAndEnabled()) break;
            // Copied because the callback may add timers, and a reallocation would move the
            // function while it runs.
            auto fn = timers_[i].fn;
            // Rescheduled or retired before the call, so a callback that cancels its own timer has
            // the last word.
            if (timers_[i].interval > 0)
                timers_[i].next += timers_[i].interval;
            else
                timers_[i].dead = true;
            fn();
        }
    }
    std::erase_if(timers_, [](const Timer& t) { return t.dead; });
}

// ---- runtime ---------------------------------------------------------------------------------

Runtime::Runtime() : previous_(g_current) {
    g_current = this;
    // The persistent scene must stay first: loadedScenes skips index 0 and UnloadSceneNow refuses
    // the front scene. The second scene gives activeScene_ a target from the start.
    scenes_.push_back(std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1));
    scenes_.push_back(std::make_unique<Scene>(*this, "Untitled", -1));
    activeScene_ = scenes_.back().get();
}

Runtime::~Runtime() {
    Runtime* prev = g_current;
    // Callbacks during teardown may ask for the current runtime and must reach this one, even when
    // another was made current since.
    g_current = this;
    // Tear down objects while systems still exist: components may unregister from them.
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it) {
        for (auto& o : (*it)->objects_)
            if (!o->destroyed_) DestroyNow(*o);
    }
    // Components' routines were stopped with their owners above; what is left here are routines
    // without an owner.
    for (auto& s : routines_)
        if (!s->done) {
            s->handle.destroy();
            s->done = true;
        }
    routines_.clear();
    // All systems shut down before any object memory is freed, and the systems themselves are
    // deleted last, newest first.
    for (auto& s : systems_)
        s->Shutdown();
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it)
        (*it)->objects_.clear();
    components_.clear();
    unstarted_.clear();
    ++componentsVersion_;
    for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) {
        // The slot is emptied before its system is deleted, so bySlot_ holds no dangling pointer
        // while the others go.
        std::replace(bySlot_.begin(), bySlot_.end(), static_cast<RuntimeSystem*>(it->get()),
                     static_cast<RuntimeSystem*>(nullptr));
        it->reset();
    }
    systems_.clear();
    // Restores the earlier runtime only if this one was current; otherwise the one that was
    // current stays so.
    g_current = prev == this ? previous_ : prev;
}

size_t Runtime::NextSystemSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

Runtime* Runtime::Current() {
    return g_current;
}

// Stores plain pointers; the component's object owns it. The version change makes each entry list
// rebuild on its next use.
void Runtime::Register(Component* c) {
    components_.push_back(c);
    unstarted_.push_back(c);
    ++componentsVersion_;
}

namespace {
// One component's error must not take the whole game down: it is logged with the object's name
// and the frame goes on with the next component.
template <class F>
void Guarded(Component* c, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error("error in a component of '" + c->gameObject().name() + "': " + e.what());
    } catch (...) {
        Log::Error("unknown error in a component of '" + c->gameObject().name() + "'");
    }
}
} // namespace

void Runtime::EnsureStarted(Component* c) {
    if (c->started_ || !c->isActiveAndEnabled()) return;
    // Set before the call, so a Start that throws or leads back here is not run a second time. An
    // inactive component returns above and keeps its place in unstarted_.
    c->started_ = true;
    Guarded(c, [c] { c->Start(); });
}

template <class T, class F>
void Runtime::Timed(T& who, F&& f) {
    if (!profiling_) {
        f();
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    f();
    // typeid of a reference to a polymorphic object gives its dynamic type, so time adds up per
    // concrete class. It is read after the call, so the object must still exist then.
    ProfileSum& sum = profile_[std::type_index(typeid(who))];
    sum.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++sum.calls;
}

std::vector<Runtime::ProfileEntry> Runtime::Profile() const {
    std::vector<ProfileEntry> out;
    for (const auto& [type, sum] : profile_)
        out.push_back({type.name(), sum.seconds, sum.calls});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.seconds > b.seconds; });
    return out;
}

template <class F>
void Runtime::ForEachComponent(Component::Skip entry, F&& f) {
    // One cached list for each of the three per-frame entry points, holding only the components
    // that implement it.
    EntryList& list = entryLists_[entry == Component::kFixedUpdate ? 0 : entry == Component::kUpdate ? 1 : 2];
    if (list.version != componentsVersion_) {
        list.items.clear();
        for (Component* c : components_)
            if (c && !c->destroyed_ && c->Overrides(entry)) list.items.push_back(c);
        list.version = componentsVersion_;
    }
    // Components added meanwhile wait for the next pass; none is freed before the frame ends.
    const size_t n = list.items.size();
    bool prune = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.items[i];
        if (c->destroyed_ || !c->Overrides(entry)) {
            prune = true;
            continue;
        }
        if (!c->isActiveAndEnabled()) continue;
        EnsureStarted(c);
        // Start may have disabled or destroyed the component, so its state is checked again before
        // the call.
        if (c->destroyed_ || !c->isActiveAndEnabled()) continue;
        Timed(*c, [&] { Guarded(c, [&] { f(c); }); });
        prune = prune || !c->Overrides(entry); // it turned out to keep the empty default
    }
    // When the version has moved on, the list is rebuilt on the next pass anyway and needs no
    // pruning.
    if (prune && list.version == componentsVersion_)
        std::erase_if(list.items, [entry](Component* c) { return c->destroyed_ || !c->Overrides(entry); });
}

void Runtime::Frame(float unscaledDt) {
    g_current = this;
    if (unscaledDt < 0) unscaledDt = 0;
    ++frameCount_;
    unscaledDeltaTime_ = unscaledDt;
    unscaledTime_ += unscaledDt;
    // Caps game time at what the fixed steps can cover. With a fixed step of 0.02 and at most 5
    // steps, a 0.5 second hitch counts as 0.1 before scaling.
    deltaTime_ = std::min(unscaledDt, fixedDeltaTime_ * maxPhysicsSteps_) * timeScale_;
    time_ += deltaTime_;

    beforeFrame.Raise();
    for (size_t i = 0; i < systems_.size(); ++i)
        Timed(*systems_[i], [&] { systems_[i]->BeginFrame(); });
    // By index: a Start may create components, which start in this same pass.
    for (size_t i = 0; i < unstarted_.size(); ++i)
        if (unstarted_[i] && !unstarted_[i]->destroyed_) EnsureStarted(unstarted_[i]);
    std::erase_if(unstarted_, [](Component* c) { return !c || c->started_ || c->destroyed_; });

    accumulator_ += deltaTime_;
    int steps = 0;
    // The small tolerance lets a step run when rounding leaves the accumulator just short of it.
    // That can push the accumulator slightly below 0, which the clamp after the loop corrects.
    while (accumulator_ >= fixedDeltaTime_ - 1e-7f && steps < maxPhysicsSteps_ && timeScale_ > 0) {
        inFixedStep_ = true;
        fixedTime_ += fixedDeltaTime_;
        // Components go before the systems, so what they set in FixedUpdate is in place for the
        // same step.
        ForEachComponent(Component::kFixedUpdate, [](Component* c) { c->FixedUpdate(); });
        for (size_t i = 0; i < systems_.size(); ++i)
            Timed(*systems_[i], [&] { systems_[i]->FixedStep(fixedDeltaTime_); });
        inFixedStep_ = false;
        accumulator_ -= fixedDeltaTime_;
        ++steps;
    }
    // A time scale above 1 can still ask for too much: 0.1 seconds at scale 2 adds 0.2, five steps
    // of 0.02 use 0.1, and the other 0.1 is dropped. A remainder below one step is carried over.
    if (steps == maxPhysicsSteps_ && accumulator_ >= fixedDeltaTime_)
        accumulator_ = 0; // capped: drop the backlog
    if (accumulator_ < 0) accumulator_ = 0;

    ForEachComponent(Component::kUpdate, [](Component* c) { c->Update(); });
    RunTimers();
    ResumeRoutines();
    ForEachComponent(Component::kLateUpdate, [](Component* c) { c->LateUpdate(); });
    for (size_t i = 0; i < systems_.size(); ++i)
        Timed(*systems_[i], [&] { systems_[i]->AfterLateUpdate(); });
    // A separate loop, so every system has finished AfterLateUpdate before the first one renders.
    for (size_t i = 0; i < systems_.size(); ++i)
        Timed(*systems_[i], [&] { systems_[i]->Render(); });

    // Systems see the frame's destroyed objects gone in EndFrame; the second flush handles what
    // EndFrame itself destroys.
    FlushDestroys();
    for (size_t i = 0; i < systems_.size(); ++i)
        Timed(*systems_[i], [&] { systems_[i]->EndFrame(); });
    FlushDestroys();
}

void Runtime::Quit() {
    if (quit_) return;
    // Set first, so an OnApplicationQuit that calls Quit again returns at once. quitRequested_
    // follows only when all callbacks have run.
    quit_ = true;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && !c->destroyed_ && c->Overrides(Component::kQuit) && c->isActiveAndEnabled())
            c->OnApplicationQuit();
    }
    quitRequested_ = true;
}

// ---- objects ---------------------------------------------------------------------------------

GameObject& Runtime::CreateObject(std::string name, Scene* scene) {
    Scene& s = scene ? *scene : *activeScene_;
    s.objects_.push_back(std::make_unique<GameObject>(s, std::move(name)));
    // The reference survives later growth of objects_, because the vector holds pointers and not
    // the objects.
    return *s.objects_.back();
}

// Only queues the object, once however often it is asked for; FlushDestroys does the work, so
// callers may keep using the object until then.
void Runtime::Destroy(GameObject& go) {
    if (go.destroyed_) return;
    if (std::find(pendingObjectDestroys_.begin(), pendingObjectDestroys_.end(), &go) ==
        pendingObjectDestroys_.end())
        pendingObjectDestroys_.push_back(&go);
}

void Runtime::Destroy(Component& c) {
    if (c.destroyed_) return;
    if (std::find(pendingComponentDestroys_.begin(), pendingComponentDestroys_.end(), &c) ==
        pendingComponentDestroys_.end())
        pendingComponentDestroys_.push_back(&c);
}

void Runtime::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        StopRoutines(&c);
        c.OnDisable();
    }
    // Repeated for routines that OnDisable started, and for a component that was never enabled.
    StopRoutines(&c);
    CancelTimers(&c, nullptr);
    // OnDestroy is paired with Awake: a component that never awoke does not get it.
    if (c.awoken_) c.OnDestroy();
    c.destroyed_ = true;
    freePending_ = true;
}

void Runtime::DestroyNow(GameObject& go) {
    if (go.destroyed_) return;
    // Children first, as a parent's OnDestroy may still look at them... but after the parent is
    // marked, so lookups through the hierarchy see it as gone.
    const auto kids = go.transform().children();
    for (Transform* ch : kids)
        DestroyNow(ch->gameObject());
    // Systems are told while the object's components are still intact.
    for (auto& s : systems_)
        s->OnObjectDestroyed(go);
    for (auto& c : go.components_)
        DestroyComponentNow(*c);
    // Marks only; the memory stays valid until FlushDestroys.
    go.destroyed_ = true;
    freePending_ = true;
}

void Runtime::FlushDestroys() {
    // OnDisable and OnDestroy may queue further destroys, so the lists are taken over and the loop
    // repeats until both stay empty.
    while (!pendingObjectDestroys_.empty() || !pendingComponentDestroys_.empty()) {
        auto objs = std::move(pendingObjectDestroys_);
        pendingObjectDestroys_.clear();
        auto comps = std::move(pendingComponentDestroys_);
        pendingComponentDestroys_.clear();
        for (Component* c : comps)
            DestroyComponentNow(*c);
        for (GameObject* o : objs)
            DestroyNow(*o);
    }
    // Free what is gone: detach from parents, drop from registries, delete. Most frames destroy
    // nothing, and then nothing needs looking at.
    if (!freePending_) return;
    freePending_ = false;
    bool any = false;
    for (auto& s : scenes_)
        for (auto& o : s->objects_)
            if (o->destroyed_) any = true;
    bool anyComp = false;
    for (Component* c : components_)
        if (c && c->destroyed_) anyComp = true;
    if (!any && !anyComp) return;
    // The plain pointers must go before their components are deleted below. The version change
    // does the same for the entry lists, which would otherwise keep dangling pointers.
    std::erase_if(components_, [](Component* c) { return c->destroyed_; });
    std::erase_if(unstarted_, [](Component* c) { return c->destroyed_; });
    ++componentsVersion_;
    for (auto& s : scenes_) {
        for (auto& o : s->objects_) {
            std::erase_if(o->components_, [](const auto& c) { return c->destroyed_; });
            // Detaching is needed only from a parent that lives on; a destroyed parent goes away
            // together with its child list.
            if (o->destroyed_ && o->transform().parent() && !o->transform().parent()->gameObject().destroyed_)
                std::erase(o->transform().parent()->children_, &o->transform());
        }
    }
    std::erase_if(routines_, [](const auto& r) { return r->done; });
    // Deleted in a loop of its own, because the loop above still reads the parents of destroyed
    // objects.
    for (auto& s : scenes_)
        std::erase_if(s->objects_, [](const auto& o) { return o->destroyed_; });
}

void Runtime::DontDestroyOnLoad(GameObject& go) {
    // The whole tree moves even when a child is passed in, so parent and children stay in one
    // scene.
    GameObject* rootObj = &go.transform().root().gameObject();
    Scene& from = rootObj->scene();
    Scene& to = persistentScene();
    if (&from == &to) return;
    // Move the whole subtree's ownership.
    std::vector<GameObject*> subtree{rootObj};
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* ch : subtree[i]->transform().children())
            subtree.push_back(&ch->gameObject());
    for (GameObject* g : subtree) {
        auto it =
            std::find_if(from.objects_.begin(), from.objects_.end(), [g](auto& p) { return p.get() == g; });
        if (it == from.objects_.end()) continue;
        // Moving the pointer leaves the object at its address, so references to it stay valid.
        to.objects_.push_back(std::move(*it));
        from.objects_.erase(it);
        g->scene_ = &to;
    }
}

// Returns the first active match in scene order, starting with the persistent scene; inactive
// objects are not found.
GameObject* Runtime::Find(std::string_view name) const {
    for (auto& s : scenes_)
        for (auto& o : s->objects_)
            if (!o->destroyed_ && o->name() == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}
GameObject* Runtime::FindWithTag(std::string_view tag) const {
    for (auto& s : scenes_)
        for (auto& o : s->objects_)
            if (!o->destroyed_ && o->tag() == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}
std::vector<GameObject*> Runtime::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& s : scenes_)
        for (auto& o : s->objects_)
            if (!o->destroyed_ && o->tag() == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

std::vector<Scene*> Runtime::loadedScenes() const {
    std::vector<Scene*> out;
    for (size_t i = 1; i < scenes_.size(); ++i)
        out.push_back(scenes_[i].get());
    return out;
}

Scene& Runtime::CreateScene(std::string name, int buildIndex) {
    scenes_.push_back(std::make_unique<Scene>(*this, std::move(name), buildIndex));
    return *scenes_.back();
}

void Runtime::UnloadSceneNow(Scene& s) {
    if (&s == scenes_.front().get()) return;
    for (auto& o : s.objects_)
        if (!o->destroyed_) DestroyNow(*o);
    // Runs while the scene is still in scenes_, as FlushDestroys finds the objects to free through
    // that list.
    FlushDestroys();
    s.loaded_ = false;
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == &s; });
    // Worked out before the erase, which deletes the scene and leaves s dangling.
    const bool wasActive = activeScene_ == &s;
    if (it != scenes_.end()) scenes_.erase(it);
    if (wasActive) {
        // With only the persistent scene left, an empty one is added so that activeScene_ does not
        // fall back to the persistent scene.
        if (scenes_.size() < 2) scenes_.push_back(std::make_unique<Scene>(*this, "Untitled", -1));
        activeScene_ = scenes_.back().get();
    }
}

} // namespace Skerrow
