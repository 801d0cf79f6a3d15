/*
 * Builds the control trees of input devices, resolves names and paths in them, and carries written
 * values to the controls that depend on them. A write descends through CollectWrite to the leaves
 * that store a float and gathers those that changed; Notify widens that list to derived controls
 * and vector parents and passes it to the input system in one call. Reads go the other way:
 * ReadValue computes derived values from the leaves on each call, so there is no cached copy to go
 * stale. Sources and dependents are linked by raw pointers, which hold because children live
 * behind unique_ptr and stay put while the tree grows.
 */
#include "platform/input/InputControl.h"

#include <algorithm>
#include <array>

#include "platform/input/InputSystem.h"

namespace Skerrow {

namespace {

// Indexed by the numeric value of Key, so the order must follow the enum exactly. Too many entries
// fail to compile, but too few leave empty names at the end without an error. Entry 0 belongs to
// Key::None.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
    "",
    "space",
    "enter",
    "tab",
    "backquote",
    "quote",
    "semicolon",
    "comma",
    "period",
    "slash",
    "backslash",
    "leftBracket",
    "rightBracket",
    "minus",
    "equals",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "0",
    "leftShift",
    "rightShift",
    "leftAlt",
    "rightAlt",
    "leftCtrl",
    "rightCtrl",
    "leftMeta",
    "rightMeta",
    "contextMenu",
    "escape",
    "leftArrow",
    "rightArrow",
    "upArrow",
    "downArrow",
    "backspace",
    "pageDown",
    "pageUp",
    "home",
    "end",
    "insert",
    "delete",
    "capsLock",
    "numLock",
    "printScreen",
    "scrollLock",
    "pause",
    "numpadEnter",
    "numpadDivide",
    "numpadMultiply",
    "numpadPlus",
    "numpadMinus",
    "numpadPeriod",
    "numpadEquals",
    "numpad0",
    "numpad1",
    "numpad2",
    "numpad3",
    "numpad4",
    "numpad5",
    "numpad6",
    "numpad7",
    "numpad8",
    "numpad9",
    "f1",
    "f2",
    "f3",
    "f4",
    "f5",
    "f6",
    "f7",
    "f8",
    "f9",
    "f10",
    "f11",
    "f12",
};

// What a US layout prints on the character keys; the input system replaces these with the
// current layout's names when SDL knows them.
std::string DefaultKeyDisplayName(Key k) {
    // Indexed by distance from Key::Space: Quote is 4 past it and gives "'". Space, Enter and Tab
    // yield no character, so displayName() falls back to their control names.
    static constexpr std::string_view chars[] = {" ", "",  "",   "`", "'", ";", ",",
                                                 ".", "/", "\\", "[", "]", "-", "="};
    const int i = static_cast<int>(k);
    if (k >= Key::Space && k <= Key::Equals) {
        const std::string_view c = chars[i - static_cast<int>(Key::Space)];
        if (!c.empty() && c != " ") return std::string(c);
    }
    // Relies on A to Z being consecutive in the enum: C is 2 past A, so 'A' + 2 gives "C".
    if (k >= Key::A && k <= Key::Z)
        return std::string(1, static_cast<char>('A' + (i - static_cast<int>(Key::A))));
    // Digit0 follows Digit9 in the enum, so this range covers all ten digits. Their control names
    // are already the printed characters.
    if (k >= Key::Digit1 && k <= Key::Digit0) return std::string(kKeyNames[static_cast<size_t>(i)]);
    return {};
}

// Folds ASCII letters only and ignores the locale; bytes of other UTF-8 characters pass through
// and must match exactly.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string_view KeyControlName(Key k) {
    // A negative value turns into a huge size_t, so the single bound below also rejects it.
    const auto i = static_cast<size_t>(k);
    return i < kKeyNames.size() ? kKeyNames[i] : std::string_view{};
}

Key KeyFromControlName(std::string_view name) {
    for (size_t i = 1; i < kKeyNames.size(); ++i)
        if (NamesEqual(kKeyNames[i], name)) return static_cast<Key>(i);
    return Key::None;
}

// ---- InputControl ----------------------------------------------------------------------------

InputControl::InputControl(InputDevice& device, InputControl* parent, std::string name, std::string layout)
    : device_(&device), parent_(parent), name_(std::move(name)), layout_(std::move(layout)) {}

// Recurses up to the root, which supplies the leading slash, and builds a new string on each call.
// The first part is the device's name, not its layout.
std::string InputControl::path() const {
    if (!parent_) return "/" + name_;
    return parent_->path() + "/" + name_;
}

bool InputControl::HasName(std::string_view n) const {
    if (NamesEqual(name_, n)) return true;
    for (const auto& a : aliases_)
        if (NamesEqual(a, n)) return true;
    return false;
}

// Searches direct children only, in the order they were added, and the first match wins. That
// keeps short aliases apart: "x" on a gamepad is buttonWest, while "x" on its leftStick is the
// axis.
InputControl* InputControl::Child(std::string_view n) const {
    for (const auto& c : children_)
        if (c->HasName(n)) return c.get();
    return nullptr;
}

// Walks one segment at a time and stops at the first name that doesn't resolve. Empty segments are
// skipped, so "/leftStick//x" finds the same control as "leftStick/x", and an empty path returns
// this control.
InputControl* InputControl::Find(std::string_view relativePath) const {
    const InputControl* c = this;
    while (!relativePath.empty() && c) {
        const size_t slash = relativePath.find('/');
        const std::string_view head = relativePath.substr(0, slash);
        if (!head.empty()) c = c->Child(head);
        relativePath = slash == std::string_view::npos ? std::string_view{} : relativePath.substr(slash + 1);
    }
    // The cast is needed only because the walk starts at a const `this`; Child already returns
    // non-const controls.
    return const_cast<InputControl*>(c);
}

// Has to agree with the dims that ReadValue returns. The mirror of a vector is itself a Vector
// source with mirrored axes, so it takes the 2 branch, not the Mirror one.
int InputControl::valueDims() const {
    switch (source_) {
    case Source::None:
        return 0;
    case Source::Vector:
        return 2;
    case Source::Mirror:
        return from_->valueDims();
    default:
        return 1;
    }
}

InputValue InputControl::ReadValue() const {
    switch (source_) {
    case Source::Own:
        return InputValue(value_);
    case Source::Vector: {
        const InputControl* x = Child("x");
        const InputControl* y = Child("y");
        // A missing axis reads as 0 instead of failing.
        return InputValue(Vec2(x ? x->ReadFloat() : 0.0f, y ? y->ReadFloat() : 0.0f));
    }
    case Source::Clamp:
        // With the axis at -0.7, a sign of -1 gives 0.7 and a sign of 1 gives max(0, -0.7) = 0, so
        // opposite directions are never positive together.
        return InputValue(std::max(0.0f, from_->ReadFloat() * sign_));
    case Source::Mirror:
        return from_->ReadValue();
    case Source::None:
        break;
    }
    // Zero dims sets "no value" apart from a float at rest, because InputValue's equality compares
    // dims as well.
    InputValue none;
    none.dims = 0;
    return none;
}

bool InputControl::IsLayout(std::string_view layout) const {
    if (NamesEqual(layout_, layout)) return true;
    // Returns at once, so a request for "Button" or "Vector2" does not reach the device check
    // below.
    if (NamesEqual(layout, "Button")) return NamesEqual(layout_, "Key");
    if (NamesEqual(layout, "Vector2")) return NamesEqual(layout_, "Stick") || NamesEqual(layout_, "Dpad");
    // The static_cast is valid only if a control without a parent is an InputDevice. AddChild
    // keeps to this by passing itself as the parent.
    if (!parent_) return static_cast<const InputDevice*>(this)->IsDeviceLayout(layout);
    return false;
}

// Derives from the layout how the control gets its value. A layout not listed here becomes a leaf
// with its own float, so a new vector-like layout has to be added to this test or its axes would
// be ignored on reads. The returned reference stays valid when more children are added.
InputControl& InputControl::AddChild(std::string name, std::string layout) {
    auto c = std::make_unique<InputControl>(*device_, this, std::move(name), std::move(layout));
    const std::string& l = c->layout_;
    if (NamesEqual(l, "Vector2") || NamesEqual(l, "Stick") || NamesEqual(l, "Dpad"))
        c->source_ = Source::Vector;
    else if (NamesEqual(l, "Touch"))
        c->source_ = Source::None;
    else
        c->source_ = Source::Own;
    c->isButton_ = NamesEqual(l, "Button") || NamesEqual(l, "Key");
    children_.push_back(std::move(c));
    return *children_.back();
}

InputControl& InputControl::AddButton(std::string name, std::string layout) {
    InputControl& c = AddChild(std::move(name), std::move(layout));
    c.isButton_ = true;
    return c;
}

InputControl& InputControl::AddAxis(std::string name, std::string layout) {
    return AddChild(std::move(name), std::move(layout));
}

// The axes come first because the directions are derived from them. `layout` must be one that
// AddChild treats as a vector.
InputControl& InputControl::AddVector2(std::string name, std::string layout, bool directions) {
    InputControl& v = AddChild(std::move(name), std::move(layout));
    InputControl& x = v.AddAxis("x");
    InputControl& y = v.AddAxis("y");
    if (directions) {
        v.AddClampedButton("up", y, 1);
        v.AddClampedButton("down", y, -1);
        v.AddClampedButton("left", x, -1);
        v.AddClampedButton("right", x, 1);
    }
    return v;
}

// Starts as an ordinary button from AddChild and is then switched to read from `source`, which has
// to live as long as this control.
InputControl& InputControl::AddClampedButton(std::string name, InputControl& source, float sign) {
    InputControl& c = AddChild(std::move(name), "Button");
    c.source_ = Source::Clamp;
    c.from_ = &source;
    // Only the side matters: the magnitude is dropped, and 0 counts as positive.
    c.sign_ = sign < 0 ? -1.0f : 1.0f;
    c.isButton_ = true;
    // Without this link the button would still read correctly, but Notify would not report it when
    // the axis moves.
    source.dependents_.push_back(&c);
    return c;
}

InputControl& InputControl::AddMirror(std::string name, InputControl& source) {
    InputControl& c = AddChild(std::move(name), source.layout_);
    c.isButton_ = source.isButton_;
    if (source.source_ == Source::Vector) {
        // Mirror x and y so that "position/y" resolves like "primaryTouch/position/y".
        for (const char* axis : {"x", "y"}) {
            // A vector source must have both axes, as AddVector2 provides, since the pointer is
            // dereferenced below.
            InputControl* from = source.Child(axis);
            InputControl& m = c.AddChild(axis, "Axis");
            m.source_ = Source::Mirror;
            m.from_ = from;
            from->dependents_.push_back(&m);
        }
        // The mirror itself needs no dependent link: Notify reaches its axes through theirs, then
        // climbs to it as their vector parent.
        return c;
    }
    c.source_ = Source::Mirror;
    c.from_ = &source;
    source.dependents_.push_back(&c);
    return c;
}

// ---- InputDevice -----------------------------------------------------------------------------

InputDevice::InputDevice(InputSystem& system, std::string name, std::vector<std::string> layouts,
                         bool isVirtual)
    : InputControl(*this, nullptr, std::move(name), layouts.empty() ? std::string() : layouts.back()),
      system_(&system), layouts_(std::move(layouts)), virtual_(isVirtual) {}

bool InputDevice::IsDeviceLayout(std::string_view layout) const {
    for (const auto& l : layouts_)
        if (NamesEqual(l, layout)) return true;
    return false;
}

// Routes a write to the leaves behind a control and appends only those whose value differs. It
// does not notify, which lets callers batch several writes first.
void InputDevice::CollectWrite(InputControl& c, InputValue value, std::vector<InputControl*>& changed) {
    switch (c.source_) {
    case Source::Own:
        // AsFloat is the x component, so a vector written to a float control loses its y.
        if (c.value_ != value.AsFloat()) {
            c.value_ = value.AsFloat();
            changed.push_back(&c);
        }
        break;
    case Source::Vector:
        if (InputControl* x = c.Child("x")) CollectWrite(*x, InputValue(value.v.x), changed);
        // A plain float written to a vector goes to x and puts y at 0.
        if (InputControl* y = c.Child("y"))
            CollectWrite(*y, InputValue(value.dims == 2 ? value.v.y : 0.0f), changed);
        break;
    case Source::Clamp: {
        // Writing a direction moves its axis to that side (or back to 0).
        const float v = std::max(0.0f, value.AsFloat());
        // Writing 1 to "left" stores 1 * -1 = -1 in x, after which "left" reads 1 and "right"
        // reads 0.
        CollectWrite(*c.from_, InputValue(v * c.sign_), changed);
        break;
    }
    case Source::Mirror:
        CollectWrite(*c.from_, value, changed);
        break;
    case Source::None:
        break;
    }
}

void InputDevice::Notify(const std::vector<InputControl*>& changedLeaves) {
    // Until the device is added, writes are stored but not reported.
    if (changedLeaves.empty() || !added_) return;
    // Everything whose value reads a changed leaf: derived controls and Vector2 parents.
    std::vector<InputControl*> affected;
    // Reversed so that the first changed leaf is on top of the stack and is handled first.
    std::vector<InputControl*> stack(changedLeaves.rbegin(), changedLeaves.rend());
    while (!stack.empty()) {
        InputControl* c = stack.back();
        stack.pop_back();
        // Controls can be reached by several routes, such as a stick through both axes, and a leaf
        // can be listed twice after a batch. Each is reported once, which also ends the walk.
        if (std::find(affected.begin(), affected.end(), c) != affected.end()) continue;
        affected.push_back(c);
        for (InputControl* d : c->dependents_)
            stack.push_back(d);
        // When leftStick/x moves, the result is x, leftStick, right, left. A control is listed
        // because it reads a changed leaf, even if its own value stayed the same, as "right" does
        // when x goes from 0 to -0.5.
        if (c->parent_ && c->parent_->source_ == Source::Vector) stack.push_back(c->parent_);
    }
    system_->OnControlsChanged(*this, affected);
}

void InputDevice::SetValue(InputControl& control, InputValue value) {
    std::vector<InputControl*> changed;
    CollectWrite(control, value, changed);
    Notify(changed);
}

// All writes land before the single notification, so actions see the final state. Null controls
// are skipped, and a later write to the same leaf wins. A leaf that goes from 0 to 1 and back
// within one batch is still reported.
void InputDevice::SetValues(const std::vector<std::pair<InputControl*, InputValue>>& writes) {
    std::vector<InputControl*> changed;
    for (const auto& [c, v] : writes)
        if (c) CollectWrite(*c, v, changed);
    Notify(changed);
}

void InputDevice::ResetValues() {
    std::vector<InputControl*> changed;
    // Clearing the leaves is enough, as vectors, directions and mirrors read through to them.
    for (InputControl* c : AllControls())
        if (c->source_ == Source::Own) CollectWrite(*c, InputValue(0.0f), changed);
    Notify(changed);
}

std::vector<InputControl*> InputDevice::AllControls() {
    std::vector<InputControl*> out;
    // A lambda can't name itself, so it is passed in as `self`. The explicit return type is
    // required because the body calls it before a type could be deduced.
    auto walk = [&out](auto& self, InputControl& c) -> void {
        out.push_back(&c);
        for (auto& ch : c.children_)
            self(self, *ch);
    };
    walk(walk, *this);
    return out;
}

InputControl* InputDevice::KeyControl(Key k) const {
    const auto i = static_cast<size_t>(k);
    // On other devices keys_ is empty, so the bound check makes the result null.
    return (k != Key::None && i < keys_.size()) ? keys_[i] : nullptr;
}

// ---- device factories ------------------------------------------------------------------------

std::unique_ptr<InputDevice> InputDevice::CreateKeyboard(InputSystem& s, std::string name, bool isVirtual) {
    auto d =
        std::make_unique<InputDevice>(s, std::move(name), std::vector<std::string>{"Keyboard"}, isVirtual);
    d->keys_.assign(static_cast<size_t>(Key::Count), nullptr);
    // Starts at 1 because Key::None has no control; its slot in keys_ stays null.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        const Key k = static_cast<Key>(i);
        InputControl& c = d->AddButton(std::string(KeyControlName(k)), "Key");
        c.SetDisplayName(DefaultKeyDisplayName(k));
        d->keys_[static_cast<size_t>(i)] = &c;
    }
    return d;
}

std::unique_ptr<InputDevice> InputDevice::CreateMouse(InputSystem& s, std::string name, bool isVirtual) {
    auto d = std::make_unique<InputDevice>(s, std::move(name), std::vector<std::string>{"Mouse", "Pointer"},
                                           isVirtual);
    d->AddVector2("position").AddUsage("Point");
    d->AddVector2("delta");
    d->AddVector2("scroll");
    InputControl& left = d->AddButton("leftButton");
    left.AddUsage("PrimaryAction");
    d->AddButton("rightButton");
    d->AddButton("middleButton");
    // Shares the value of leftButton. With "press", "position" and "delta", mouse and touchscreen
    // offer the same names under their common "Pointer" layout.
    d->AddMirror("press", left);
    return d;
}

std::unique_ptr<InputDevice> InputDevice::CreateTouchscreen(InputSystem& s, std::string name,
                                                            bool isVirtual) {
    auto d = std::make_unique<InputDevice>(s, std::move(name),
                                           std::vector<std::string>{"Touchscreen", "Pointer"}, isVirtual);
    auto addTouch = [&](std::string touchName) -> InputControl& {
        InputControl& t = d->AddChild(std::move(touchName), "Touch");
        // "Integer" is only a label: the value is kept in the same float as any leaf, so whole
        // numbers are exact only up to 16777216.
        t.AddAxis("touchId", "Integer");
        t.AddVector2("position");
        t.AddVector2("delta");
        t.AddVector2("startPosition");
        t.AddAxis("pressure");
        t.AddButton("press");
        t.AddButton("tap");
        t.AddAxis("tapCount", "Integer");
        t.AddAxis("phase", "Integer");
        return t;
    };
    // Created before the mirrors below, which need its children to exist. The reference survives
    // the later additions.
    InputControl& primary = addTouch("primaryTouch");
    // The touch in progress: the primary touch while its finger is down, all zeros otherwise, so
    // that what a finger drives stops when it lifts. primaryTouch keeps the last touch's state.
    addTouch("touch");
    d->AddMirror("position", *primary.Child("position")).AddUsage("Point");
    d->AddMirror("delta", *primary.Child("delta"));
    d->AddMirror("press", *primary.Child("press"));
    for (int i = 0; i < kTouchSlots; ++i)
        addTouch("touch" + std::to_string(i));
    // Device tilt from the accelerometer, -1..1 on each axis (see InputSystem).
    d->AddVector2("tilt");
    return d;
}

std::unique_ptr<InputDevice> InputDevice::CreateGamepad(InputSystem& s, std::string name,
                                                        std::string specificLayout, bool isVirtual) {
    std::vector<std::string> layouts;
    // Keeps "Gamepad" from appearing twice: an empty or "Gamepad" argument gives a chain of one,
    // and a specific layout goes in front of it.
    if (!specificLayout.empty() && !NamesEqual(specificLayout, "Gamepad"))
        layouts.push_back(std::move(specificLayout));
    layouts.push_back("Gamepad");
    auto d = std::make_unique<InputDevice>(s, std::move(name), std::move(layouts), isVirtual);
    auto face = [&](const char* n, std::initializer_list<const char*> aliases, const char* usage) {
        InputControl& b = d->AddButton(n);
        for (const char* a : aliases)
            b.AddAlias(a);
        if (usage) b.AddUsage(usage);
    };
    face("buttonSouth", {"a", "cross"}, "PrimaryAction");
    face("buttonEast", {"b", "circle"}, "Back");
    face("buttonWest", {"x", "square"}, "SecondaryAction");
    face("buttonNorth", {"y", "triangle"}, nullptr);
    d->AddButton("leftShoulder");
    d->AddButton("rightShoulder");
    // Analog triggers that also act as buttons.
    d->AddButton("leftTrigger");
    // A button stores its full float, so a trigger at 0.3 reads 0.3 while IsPressed, with its
    // default point of 0.5, is still false.
    d->AddButton("rightTrigger");
    d->AddButton("start").AddUsage("Menu");
    d->AddButton("select");
    d->AddButton("leftStickPress");
    d->AddButton("rightStickPress");
    d->AddVector2("leftStick", "Stick", true).AddUsage("Primary2DMotion");
    d->AddVector2("rightStick", "Stick", true).AddUsage("Secondary2DMotion");
    // Directions can be written as well as read: setting "up" to 1 puts the pad's y at 1.
    d->AddVector2("dpad", "Dpad", true);
    return d;
}

std::unique_ptr<InputDevice> InputDevice::CreateForLayout(InputSystem& s, std::string_view layout,
                                                          std::string name, bool isVirtual) {
    if (NamesEqual(layout, "Keyboard")) return CreateKeyboard(s, std::move(name), isVirtual);
    if (NamesEqual(layout, "Mouse")) return CreateMouse(s, std::move(name), isVirtual);
    if (NamesEqual(layout, "Touchscreen")) return CreateTouchscreen(s, std::move(name), isVirtual);
    if (NamesEqual(layout, "Gamepad")) return CreateGamepad(s, std::move(name), "", isVirtual);
    if (NamesEqual(layout, "SwitchProControllerHID"))
        return CreateGamepad(s, std::move(name), "SwitchProControllerHID", isVirtual);
    // Only the names above can be created. "Pointer" appears in layout chains but has no device of
    // its own, so it gives null too.
    return nullptr;
}

} // namespace Skerrow
