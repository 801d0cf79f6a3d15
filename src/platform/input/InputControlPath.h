#pragma once
// platform/input/InputControlPath: the control paths that bindings and on-screen controls use.
//
//   path      := component ('/' component)*      a leading '/' is allowed
//   component := ['<' layout '>'] ['{' usage '}'] ['#(' displayName ')'] [name | '*']
//
// The first component names the device: by layout ("<Gamepad>" matches every device whose
// layout chain holds Gamepad), by device name ("/Keyboard") or by "*". Each later component
// names a child: by name or alias, by display name ("#(r)": the key that prints r), by layout
// ("<Button>") or by "*". A component with only a usage ("{Submit}") matches controls with that
// usage at any depth below. Everything compares without regard to case.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Skerrow {

class InputControl;
class InputDevice;

struct InputPathComponent {
    std::string layout, usage, displayName, name; // empty: not constrained
    bool wildcard = false;
};

class InputControlPath {
public:
    /// Parses; fails with std::invalid_argument naming what is wrong (unbalanced brackets, empty
    /// components).
    static InputControlPath Parse(std::string_view path);

    const std::string& text() const { return text_; }
    const std::vector<InputPathComponent>& components() const { return components_; }
    bool empty() const { return components_.empty(); }
    /// The layout named by the device component ("Gamepad" for "<Gamepad>/start"), or empty.
    const std::string& deviceLayout() const;

    /// True when the device component matches `device`.
    bool MatchesDevice(const InputDevice& device) const;
    /// Controls of `device` the path names, in tree order (the device itself for a device-only path).
    std::vector<InputControl*> Match(InputDevice& device) const;
    /// The same over several devices, in device order.
    std::vector<InputControl*> Match(const std::vector<InputDevice*>& devices) const;

private:
    std::string text_;
    std::vector<InputPathComponent> components_;
};

} // namespace Skerrow
