// SDL events of the input system, turned into one frame of UI input.
#include <SDL.h>

#include <cmath>
#include <map>

#include "platform/input/InputSystem.h"
#include "platform/ui/UiInternal.h"

namespace Skerrow::uidetail {
namespace {

// Folds raw SDL events into one UiInput per frame: pointer events, edit keys and text queue in
// order of arrival, while navigation, submit and cancel are plain fields. Attach subscribes Handle
// to the runtime's input system, Handle fills the record as events come, and the owner reads it
// through input() and clears it. Finger numbers and stick state are kept beside the record, so
// clearing it loses neither a touch in progress nor a held stick. The stick's press point lies
// above its release point, so jitter around one value cannot step twice.
constexpr float kStickPress = 0.6f, kStickRelease = 0.35f;

class SdlGatherer final : public Gatherer {
public:
    explicit SdlGatherer(UiSystem& system) : system_(system) {}
    // The subscribed callback holds this, so it has to be removed before the object goes.
    ~SdlGatherer() override { Detach(); }

    // May be called repeatedly: the same input system changes nothing, another one moves the
    // subscription, and a runtime without one leaves the gatherer detached.
    void Attach(Runtime& rt) override {
        InputSystem* input = rt.FindSystem<InputSystem>();
        if (input == input_) return;
        // Detach removes the token from the old system, so it must run before input_ is
        // overwritten.
        Detach();
        input_ = input;
        if (input_) token_ = input_->rawEvent.Add([this](const SDL_Event& e) { Handle(e); });
    }

    void Detach() override {
        // input_ is non-null just while token_ is subscribed, so a second Detach does nothing.
        if (input_) input_->rawEvent.Remove(token_);
        input_ = nullptr;
    }

    UiInput& input() override { return in_; }

private:
    // Positive x is right and positive y is up. A frame holds one step: Nav(0, 1) followed by
    // Nav(1, 0) leaves (1, 0).
    void Nav(int x, int y) {
        in_.navX = x;
        in_.navY = y;
        in_.fromNavigation = true;
    }
    bool Editing() const { return dynamic_cast<InputField*>(system_.focused()) != nullptr; }
    void EditKey(InputField::EditKey k, bool shift) { in_.edits.push_back({k, shift}); }

    void Handle(const SDL_Event& e) {
        const Vec2 screen = system_.screenSize();
        switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break; // fingers come as finger events
            in_.pointers.push_back({0, Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                                    UiInput::Pointer::Kind::Move});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Pointer 0 is the mouse's left button; the mouse events SDL synthesises from touches
            // are dropped so a tap is not counted twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            in_.pointers.push_back(
                {0, Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                 e.type == SDL_MOUSEBUTTONDOWN ? UiInput::Pointer::Kind::Down : UiInput::Pointer::Kind::Up});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            auto it = fingers_.find(e.tfinger.fingerId);
            // SDL's finger ids are arbitrary wide values, so a touch gets a small number for its
            // lifetime. Numbers start at 1 because 0 is the mouse.
            if (it == fingers_.end()) it = fingers_.emplace(e.tfinger.fingerId, nextFinger_++).first;
            const int id = it->second;
            // SDL reports fingers as fractions of the window: 0.5 on a screen 1920 wide is 960.
            const Vec2 at(e.tfinger.x * screen.x, e.tfinger.y * screen.y);
            const auto kind = e.type == SDL_FINGERDOWN ? UiInput::Pointer::Kind::Down
                              : e.type == SDL_FINGERUP ? UiInput::Pointer::Kind::Up
                                                       : UiInput::Pointer::Kind::Move;
            in_.pointers.push_back({id, at, kind});
            // The number ends with the touch, after the Up has used it; a finger id that SDL
            // reuses gets a fresh one.
            if (e.type == SDL_FINGERUP) fingers_.erase(it);
            if (nextFinger_ > 1000000) nextFinger_ = 1;
            break;
        }
        case SDL_KEYDOWN: {
            const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            switch (e.key.keysym.scancode) {
            case SDL_SCANCODE_UP:
                Nav(0, 1);
                break;
            case SDL_SCANCODE_DOWN:
                Nav(0, -1);
                break;
            case SDL_SCANCODE_TAB:
                // Tab steps down and Shift+Tab up, the same steps as the vertical arrows.
                Nav(0, shift ? 1 : -1);
                break;
            case SDL_SCANCODE_LEFT:
                // Inside a text field the horizontal arrows move the caret; elsewhere they move
                // the focus.
                if (Editing())
                    EditKey(InputField::EditKey::Left, shift);
                else
                    Nav(-1, 0);
                break;
            case SDL_SCANCODE_RIGHT:
                if (Editing())
                    EditKey(InputField::EditKey::Right, shift);
                else
                    Nav(1, 0);
                break;
            case SDL_SCANCODE_HOME:
                EditKey(InputField::EditKey::Home, shift);
                break;
            case SDL_SCANCODE_END:
                EditKey(InputField::EditKey::End, shift);
                break;
            case SDL_SCANCODE_BACKSPACE:
                EditKey(InputField::EditKey::Backspace, false);
                break;
            case SDL_SCANCODE_DELETE:
                EditKey(InputField::EditKey::Delete, false);
                break;
            case SDL_SCANCODE_A:
                if (ctrl) EditKey(InputField::EditKey::SelectAll, false);
                break;
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER:
                // Holding Enter submits once. The arrow keys have no such test, so key repeat
                // keeps stepping.
                if (!e.key.repeat) {
                    in_.submit = true;
                    in_.fromNavigation = true;
                }
                break;
            case SDL_SCANCODE_ESCAPE:
                if (!e.key.repeat) in_.cancel = true;
                break;
            default:
                break;
            }
            break;
        }
        case SDL_TEXTINPUT:
            // Text without a focused field is dropped here, so it cannot turn up in a field
            // focused later.
            if (Editing()) in_.text += e.text.text;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            switch (e.cbutton.button) {
            case SDL_CONTROLLER_BUTTON_DPAD_UP:
                Nav(0, 1);
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                Nav(0, -1);
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                Nav(-1, 0);
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                Nav(1, 0);
                break;
            case SDL_CONTROLLER_BUTTON_A:
                in_.submit = true;
                in_.fromNavigation = true;
                break;
            case SDL_CONTROLLER_BUTTON_B:
                in_.cancel = true;
                break;
            default:
                break;
            }
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // The left stick steps like the d-pad: once per push past the press point.
            const float v = static_cast<float>(e.caxis.value) / 32767.0f;
            // Each stick axis has its own held state, so the two directions press and release
            // independently.
            int* held = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX   ? &stickX_
                        : e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ? &stickY_
                                                                    : nullptr;
            if (!held) break;
            // A value of 20000 is about 0.61 and steps once; falling to 15000 (0.46) still counts
            // as held, and 11000 (0.34) releases it for the next push.
            if (*held == 0 && std::abs(v) >= kStickPress) {
                *held = v > 0 ? 1 : -1;
                if (held == &stickX_)
                    Nav(*held, 0);
                else
                    Nav(0, -*held); // SDL's stick y is down
            } else if (*held != 0 && std::abs(v) < kStickRelease) {
                *held = 0;
            }
            break;
        }
        default:
            break;
        }
    }

    UiSystem& system_;
    InputSystem* input_ = nullptr;
    Event<const SDL_Event&>::Token token_ = 0;
    UiInput in_;
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
    int stickX_ = 0, stickY_ = 0;
};

} // namespace

std::unique_ptr<Gatherer> MakeGatherer(UiSystem& system) {
    return std::make_unique<SdlGatherer>(system);
}

} // namespace Skerrow::uidetail
