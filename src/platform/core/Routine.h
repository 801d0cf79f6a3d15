#pragma once
// platform/core/Routine: routines (C++20 coroutines) that wait across frames, and asynchronous
// operations they can wait for.
//
//   Routine Countdown() {
//       co_await WaitSeconds{3};        // game (scaled) seconds
//       co_await NextFrame{};
//       GameObject* boat = co_await assets.InstantiateAsync("boat");   // an AsyncOp<T>
//       co_await OtherRoutine();        // runs as a child with the same owner; waits for its end
//   }
//   component.StartRoutine(Countdown());
//
// A routine runs at once up to its first wait; the engine resumes it after the frame's updates.
// Routines belong to a component and are dropped when it is disabled or destroyed. An exception
// that escapes a routine ends that routine and is logged as an error.
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Skerrow {

class Component;

/// The result of an operation that completes on a later frame. Copies share one state.
template <class T>
class AsyncOp {
public:
    AsyncOp() : s_(std::make_shared<State>()) {}
    bool IsDone() const { return s_->done; }
    bool Succeeded() const { return s_->done && s_->error.empty(); }
    const T& Result() const { return s_->result; }
    const std::string& Error() const { return s_->error; }
    float Progress() const { return s_->done ? 1.0f : s_->progress; }
    /// Runs fn when the operation completes (at once when it already has).
    void OnCompleted(std::function<void(const AsyncOp&)> fn) const {
        if (s_->done)
            fn(*this);
        else
            s_->completed.push_back(std::move(fn));
    }

    // Producer side.
    void SetProgress(float p) { s_->progress = p; }
    void Complete(T result) { Finish(std::move(result), {}); }
    void Fail(std::string error) { Finish(T{}, error.empty() ? "failed" : std::move(error)); }

private:
    struct State {
        bool done = false;
        float progress = 0;
        T result{};
        std::string error;
        std::vector<std::function<void(const AsyncOp&)>> completed;
    };
    void Finish(T result, std::string error) {
        if (s_->done) return;
        s_->result = std::move(result);
        s_->error = std::move(error);
        s_->done = true;
        auto callbacks = std::move(s_->completed);
        for (auto& fn : callbacks)
            fn(*this);
    }
    std::shared_ptr<State> s_;
};

namespace detail {
struct RoutineState {
    std::coroutine_handle<> handle;
    Component* owner = nullptr;
    std::function<bool()> ready; // resume when this says so; empty = next resume point
    bool done = false;
    bool running = false;
    bool stopRequested = false;
};
} // namespace detail

/// Lets callers see whether a routine has finished, and stop it.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<detail::RoutineState> s) : s_(std::move(s)) {}
    bool Done() const { return !s_ || s_->done; }
    bool Valid() const { return s_ != nullptr; }
    const std::shared_ptr<detail::RoutineState>& state() const { return s_; }

private:
    std::shared_ptr<detail::RoutineState> s_;
};

class Routine {
public:
    struct promise_type {
        std::shared_ptr<detail::RoutineState> state = std::make_shared<detail::RoutineState>();
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    /// Hands the coroutine frame to the scheduler.
    Handle Release() { return std::exchange(h_, {}); }

    // Awaiting a routine inside another runs it as a child and waits for its end.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// ---- things a routine can wait for ----

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
/// Game (scaled) seconds; a time scale of 0 holds the routine.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
/// Real (unscaled) seconds.
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
/// Resumes at the first resume point at which pred() is true.
struct WaitUntil {
    std::function<bool()> pred;
    bool await_ready() const { return pred(); }
    void await_suspend(Routine::Handle h) const { h.promise().state->ready = pred; }
    void await_resume() const noexcept {}
};

template <class T>
struct AsyncOpAwaiter {
    AsyncOp<T> op;
    bool await_ready() const noexcept { return op.IsDone(); }
    void await_suspend(Routine::Handle h) const {
        auto o = op;
        h.promise().state->ready = [o] { return o.IsDone(); };
    }
    T await_resume() const { return op.Result(); }
};
template <class T>
AsyncOpAwaiter<T> operator co_await(AsyncOp<T> op) {
    return {std::move(op)};
}

} // namespace Skerrow
