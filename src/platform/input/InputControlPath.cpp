/*
 * Turns the text of a control path into a list of components and finds the controls of a device
 * that the list names. Parse cuts the text at slashes outside brackets and hands each piece to
 * ParseComponent; a malformed piece ends in Fail, which throws. Match first tests component 0
 * against the device, then MatchBelow walks the control tree with the components that remain. The
 * parts set in one component must match together, and a part left empty sets no condition.
 */
#include "platform/input/InputControlPath.h"

#include "platform/input/InputControl.h"

namespace Skerrow {

namespace {

[[noreturn]] void Fail(std::string_view path, const std::string& what) {
    throw std::invalid_argument("control path \"" + std::string(path) + "\": " + what);
}

InputPathComponent ParseComponent(std::string_view path, std::string_view c) {
    InputPathComponent out;
    size_t i = 0;
    // Reads up to the closing character and moves i past it. An empty part throws as well as an
    // unclosed one, because an empty string in a component means "not constrained".
    auto takeUntil = [&](char close, const char* what) {
        const size_t end = c.find(close, i);
        if (end == std::string_view::npos) Fail(path, std::string("unclosed ") + what);
        std::string s(c.substr(i, end - i));
        if (s.empty()) Fail(path, std::string("empty ") + what);
        i = end + 1;
        return s;
    };
    if (i < c.size() && c[i] == '<') {
        ++i;
        out.layout = takeUntil('>', "layout <...>");
    }
    if (i < c.size() && c[i] == '{') {
        ++i;
        out.usage = takeUntil('}', "usage {...}");
    }
    if (i + 1 < c.size() && c[i] == '#' && c[i + 1] == '(') {
        i += 2;
        out.displayName = takeUntil(')', "display name #(...)");
    }
    // The bracketed parts are read in a fixed order, so a part out of order is still in rest and
    // its bracket is rejected below: "{Submit}<Button>" fails at '<'.
    const std::string_view rest = c.substr(i);
    if (rest == "*") {
        out.wildcard = true;
    } else if (!rest.empty()) {
        for (char ch : rest)
            if (ch == '<' || ch == '>' || ch == '{' || ch == '}' || ch == '(' || ch == ')' || ch == '*')
                Fail(path, "unexpected '" + std::string(1, ch) + "' in \"" + std::string(c) + "\"");
        out.name = std::string(rest);
    }
    if (out.layout.empty() && out.usage.empty() && out.displayName.empty() && out.name.empty() &&
        !out.wildcard)
        Fail(path, "empty component");
    return out;
}

bool HasUsage(const InputControl& c, std::string_view usage) {
    for (const auto& u : c.usages())
        if (NamesEqual(u, usage)) return true;
    return false;
}

bool MatchesControl(const InputPathComponent& pc, const InputControl& c) {
    if (!pc.layout.empty() && !c.IsLayout(pc.layout)) return false;
    if (!pc.usage.empty() && !HasUsage(c, pc.usage)) return false;
    if (!pc.displayName.empty() && !NamesEqual(c.displayName(), pc.displayName)) return false;
    if (!pc.name.empty() && !c.HasName(pc.name)) return false;
    return true;
}

// The wildcard flag matters here: "{Submit}" searches at any depth, while "{Submit}*" tests direct
// children.
bool UsageOnly(const InputPathComponent& pc) {
    return !pc.usage.empty() && pc.layout.empty() && pc.displayName.empty() && pc.name.empty() &&
           !pc.wildcard;
}

void MatchBelow(const std::vector<InputPathComponent>& comps, size_t index, InputControl& at,
                std::vector<InputControl*>& out) {
    if (index == comps.size()) {
        out.push_back(&at);
        return;
    }
    const InputPathComponent& pc = comps[index];
    if (UsageOnly(pc)) {
        // Any depth.
        std::vector<InputControl*> stack;
        // Children go on the stack in reverse, so the first child is popped first and the results
        // come out in tree order: children a, b are pushed as b, a.
        for (auto it = at.children().rbegin(); it != at.children().rend(); ++it)
            stack.push_back(it->get());
        while (!stack.empty()) {
            InputControl* c = stack.back();
            stack.pop_back();
            if (MatchesControl(pc, *c)) MatchBelow(comps, index + 1, *c, out);
            // Runs whether or not c matched, so a match can lie below another match.
            for (auto it = c->children().rbegin(); it != c->children().rend(); ++it)
                stack.push_back(it->get());
        }
        return;
    }
    for (const auto& child : at.children())
        if (MatchesControl(pc, *child)) MatchBelow(comps, index + 1, *child, out);
}

} // namespace

InputControlPath InputControlPath::Parse(std::string_view path) {
    InputControlPath p;
    p.text_ = std::string(path);
    std::string_view rest = path;
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    if (rest.empty()) return p;
    // Split on '/' outside brackets.
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i <= rest.size(); ++i) {
        // The end of the text counts as one more slash, which closes the last component:
        // "<Gamepad>/start" is cut at 9 and at 15. A trailing or double slash leaves an empty
        // piece, which ParseComponent rejects.
        const char ch = i < rest.size() ? rest[i] : '/';
        if (ch == '<' || ch == '{' || ch == '(') ++depth;
        if (ch == '>' || ch == '}' || ch == ')') {
            if (--depth < 0) Fail(path, "unbalanced '" + std::string(1, ch) + "'");
        }
        if (ch == '/' && depth == 0) {
            p.components_.push_back(ParseComponent(path, rest.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (depth != 0) Fail(path, "unbalanced brackets");
    return p;
}

const std::string& InputControlPath::deviceLayout() const {
    static const std::string none;
    return components_.empty() ? none : components_.front().layout;
}

bool InputControlPath::MatchesDevice(const InputDevice& device) const {
    if (components_.empty()) return false;
    const InputPathComponent& pc = components_.front();
    if (!pc.layout.empty() && !device.IsDeviceLayout(pc.layout)) return false;
    if (!pc.usage.empty() && !HasUsage(device, pc.usage)) return false;
    if (!pc.displayName.empty() && !NamesEqual(device.displayName(), pc.displayName)) return false;
    if (!pc.name.empty() && !NamesEqual(device.name(), pc.name)) return false;
    return true;
}

std::vector<InputControl*> InputControlPath::Match(InputDevice& device) const {
    std::vector<InputControl*> out;
    // Component 0 belongs to the device, so the walk starts at 1; a path of one component ends
    // there at once and yields the device itself. MatchesDevice is false for an empty path, which
    // keeps index 1 from running past the end.
    if (MatchesDevice(device)) MatchBelow(components_, 1, device, out);
    return out;
}

std::vector<InputControl*> InputControlPath::Match(const std::vector<InputDevice*>& devices) const {
    std::vector<InputControl*> out;
    for (InputDevice* d : devices) {
        auto m = Match(*d);
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

} // namespace Skerrow
