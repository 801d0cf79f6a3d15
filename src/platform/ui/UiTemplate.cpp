// UI templates: JSON trees checked when they load (every error names the file and the JSON place)
// and built into scene objects with layout rectangles, graphics and controls.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/scene/Assets.h"
#include "platform/ui/Ui.h"

namespace Skerrow {

using nlohmann::json;

// Turns JSON text into a checked tree and builds scene objects from it. Parse reads the text, has
// Checker walk the whole tree and stores it with a name; BuildInto and Instantiate later walk the
// same tree through Build, which adds rectangles, graphics and controls and calls itself for
// children. The build functions index and convert values without testing them, so whatever they
// read must first be covered by Checker. The stored tree is not changed after parsing, and one
// template can be built many times.
struct UiTemplate::Node {
    json data; // the checked node, children included
    std::string name;
};

namespace {

// A new kind needs an entry in Kinds(), its keys in KeysOf, a case in Build and a place in the
// unknown-type message.
enum class Kind { Panel, UiImage, Label, Button, Toggle, Slider, InputField };

// Maps the type names used in JSON, which are case-sensitive; "Image" stands for Kind::UiImage.
const std::map<std::string, Kind>& Kinds() {
    static const std::map<std::string, Kind> k{{"Panel", Kind::Panel},          {"Image", Kind::UiImage},
                                               {"Label", Kind::Label},          {"Button", Kind::Button},
                                               {"Toggle", Kind::Toggle},        {"Slider", Kind::Slider},
                                               {"InputField", Kind::InputField}};
    return k;
}

const std::set<std::string> kCommon{"type", "name", "active", "rect", "children", "color", "raycast"};
const std::set<std::string> kShapeKeys{"shape", "radius", "outline", "outlineWidth"};
const std::set<std::string> kTextKeys{"text",     "fontSize", "align",       "valign",
                                      "overflow", "effect",   "effectColor", "bold"};
const std::set<std::string> kControlKeys{"interactable", "autoFocus", "navigable"};

// The keys a widget type accepts; a key missing here is rejected however Build would treat it.
// Returned by value, so the caller can add to its copy.
std::set<std::string> KeysOf(Kind k) {
    std::set<std::string> keys = kCommon;
    auto add = [&](const std::set<std::string>& more) { keys.insert(more.begin(), more.end()); };
    switch (k) {
    case Kind::Panel:
    case Kind::UiImage:
        add(kShapeKeys);
        break;
    case Kind::Label:
        add(kTextKeys);
        break;
    case Kind::Button:
        add(kShapeKeys);
        add(kControlKeys);
        add({"label", "fontSize", "labelColor", "bold"});
        break;
    case Kind::Toggle:
        add(kControlKeys);
        add({"label", "fontSize", "labelColor", "isOn", "checkColor", "boxColor"});
        break;
    case Kind::Slider:
        add(kControlKeys);
        add({"min", "max", "value", "wholeNumbers", "step", "fillColor", "handleColor"});
        break;
    case Kind::InputField:
        add(kShapeKeys);
        add(kControlKeys);
        add({"text", "placeholder", "characterLimit", "fontSize", "textColor"});
        break;
    }
    return keys;
}

// Walks a parsed tree and throws at the first problem. Places are slash-separated paths from the
// root, such as "/children/2/rect/size".
struct Checker {
    std::string file;
    // The root's own place is the empty string and is shown as "/". Since this does not return,
    // code after a failed test can rely on the value's type.
    [[noreturn]] void Fail(const std::string& place, const std::string& what) const {
        throw UiTemplateError(file + ": " + (place.empty() ? "/" : place) + ": " + what);
    }
    void Number(const json& v, const std::string& place) const {
        if (!v.is_number()) Fail(place, "expected a number");
    }
    void Vec2(const json& v, const std::string& place) const {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            Fail(place, "expected two numbers [x, y]");
    }
    // Checks the form, not the range: array components outside 0..1 pass and are used as given.
    void Color(const json& v, const std::string& place) const {
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            // The length test comes first, so begin() + 1 is valid for an empty string too.
            // "#12345" is hexadecimal but fails the next test, which wants 7 or 9 characters.
            const bool hex = s.size() >= 2 && s[0] == '#' && std::all_of(s.begin() + 1, s.end(), [](char c) {
                                 return std::isxdigit(static_cast<unsigned char>(c));
                             });
            if (!hex || (s.size() != 7 && s.size() != 9))
                Fail(place, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
            return;
        }
        if (!v.is_array() || (v.size() != 3 && v.size() != 4) ||
            !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); }))
            Fail(place, "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)] in 0..1");
    }
    // A value that is not a string matches no name and ends in the same message, which lists the
    // choices.
    void OneOf(const json& v, const std::string& place, std::initializer_list<const char*> names) const {
        std::string list;
        for (const char* n : names) {
            if (v.is_string() && v.get<std::string>() == n) return;
            list += std::string(list.empty() ? "" : ", ") + n;
        }
        Fail(place, "expected one of " + list);
    }
    void Bool(const json& v, const std::string& place) const {
        if (!v.is_boolean()) Fail(place, "expected true or false");
    }
    void String(const json& v, const std::string& place) const {
        if (!v.is_string()) Fail(place, "expected a text");
    }

    // Checks one widget and then its children. The root may leave out its type and counts as a
    // Panel; a child has to name one.
    void Node(const json& n, const std::string& place, bool root) const {
        if (!n.is_object()) Fail(place, "expected an object");
        std::string type = "Panel";
        if (auto it = n.find("type"); it != n.end()) {
            if (!it->is_string()) Fail(place + "/type", "expected a widget type name");
            type = it->get<std::string>();
        } else if (!root) {
            Fail(place, "missing \"type\"");
        }
        const auto kind = Kinds().find(type);
        if (kind == Kinds().end())
            Fail(place + "/type", "unknown widget type '" + type +
                                      "' (Panel, Image, Label, Button, Toggle, Slider, InputField)");
        // "canvas" is added for the root alone, so a canvas on a child is reported as an unknown
        // key.
        std::set<std::string> keys = KeysOf(kind->second);
        if (root) keys.insert("canvas");
        // Names are checked in a pass of their own, so a misspelt key is reported before any wrong
        // value in the same widget.
        for (auto it = n.begin(); it != n.end(); ++it)
            if (!keys.contains(it.key())) Fail(place + "/" + it.key(), "unknown key for a " + type);
        for (auto it = n.begin(); it != n.end(); ++it) {
            const std::string k = it.key(), at = place + "/" + k;
            const json& v = it.value();
            // The tests go by key name, not by widget type; the pass above has already removed
            // keys the type does not take. A key added to KeysOf needs a line here as well.
            if (k == "name" || k == "text" || k == "label" || k == "placeholder") String(v, at);
            if (k == "active" || k == "raycast" || k == "interactable" || k == "autoFocus" ||
                k == "navigable" || k == "isOn" || k == "wholeNumbers" || k == "bold")
                Bool(v, at);
            if (k == "color" || k == "outline" || k == "effectColor" || k == "labelColor" ||
                k == "checkColor" || k == "boxColor" || k == "fillColor" || k == "handleColor" ||
                k == "textColor")
                Color(v, at);
            if (k == "radius" || k == "outlineWidth" || k == "fontSize" || k == "min" || k == "max" ||
                k == "value" || k == "step" || k == "characterLimit")
                Number(v, at);
            if (k == "shape") OneOf(v, at, {"rect", "rounded", "circle"});
            if (k == "align") OneOf(v, at, {"left", "center", "right"});
            if (k == "valign") OneOf(v, at, {"top", "middle", "bottom"});
            if (k == "overflow") OneOf(v, at, {"ellipsis", "clip", "wrap"});
            if (k == "effect") OneOf(v, at, {"none", "shadow", "outline"});
            if (k == "canvas") {
                if (!v.is_object()) Fail(at, "expected an object");
                for (auto c = v.begin(); c != v.end(); ++c) {
                    if (c.key() != "sortOrder") Fail(at + "/" + c.key(), "unknown key for a canvas");
                    if (!c->is_number_integer()) Fail(at + "/sortOrder", "expected a whole number");
                }
            }
            // Each part of a rect is optional; ApplyRect settles what happens when several
            // overlap.
            if (k == "rect") {
                if (!v.is_object()) Fail(at, "expected an object");
                for (auto r = v.begin(); r != v.end(); ++r) {
                    const std::string rk = r.key(), rat = at + "/" + rk;
                    if (rk == "anchorMin" || rk == "anchorMax" || rk == "pivot" || rk == "position" ||
                        rk == "size" || rk == "anchor")
                        Vec2(*r, rat);
                    else if (rk == "stretch")
                        Number(*r, rat);
                    else
                        Fail(rat, "unknown key for a rect (anchor, anchorMin, anchorMax, pivot, position, "
                                  "size, stretch)");
                }
            }
            if (k == "children") {
                if (!v.is_array()) Fail(at, "expected a list of widgets");
                // The index goes into the place, so the third child's colour is reported at
                // "/children/2/color".
                for (size_t i = 0; i < v.size(); ++i)
                    Node(v[i], at + "/" + std::to_string(i), false);
            }
        }
    }
};

// Expects a value that has passed Checker::Color, so the string length and the digits are not
// tested again.
ColorRGBA ColorOf(const json& v, ColorRGBA fallback) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // Reads the two digits at i: "#ff8000" gives 1, 128/255 (about 0.5) and 0. Alpha is 1
        // unless the string has nine characters.
        auto byte = [&](size_t i) {
            return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    }
    if (v.is_array())
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                v.size() == 4 ? v[3].get<float>() : 1.0f};
    return fallback;
}

ColorRGBA ColorAt(const json& n, const char* key, ColorRGBA fallback) {
    auto it = n.find(key);
    return it == n.end() ? fallback : ColorOf(*it, fallback);
}

// An absent key gives the fallback; a present one is converted and throws if its type does not
// fit, which the check has ruled out. A fraction read as an int loses its decimals.
template <class T>
T Get(const json& n, const char* key, T fallback) {
    auto it = n.find(key);
    return it == n.end() ? fallback : it->get<T>();
}

Vec2 V2(const json& v) {
    return {v[0].get<float>(), v[1].get<float>()};
}

// Creates the object in the parent's scene and copies its layer, so that a built tree stays on one
// layer.
GameObject& Child(GameObject& parent, const std::string& name) {
    GameObject& go = parent.runtime().CreateObject(name, &parent.scene());
    go.transform().SetParent(&parent.transform(), false);
    go.SetLayer(parent.layer());
    return go;
}

RectTransform& StretchedChild(GameObject& parent, const std::string& name, float margin) {
    RectTransform& r = Child(parent, name).AddComponent<RectTransform>();
    r.Stretch(margin);
    return r;
}

// Without a rect the transform keeps its current values, which matters when BuildInto is given an
// object that was already laid out.
void ApplyRect(RectTransform& r, const json& n) {
    auto it = n.find("rect");
    if (it == n.end()) return;
    const json& j = *it;
    // General keys come first, so the specific ones win: "stretch" with "size" keeps the given
    // size, and "anchor" with "anchorMax" keeps that maximum.
    if (j.contains("stretch")) r.Stretch(j["stretch"].get<float>());
    if (j.contains("anchor")) r.SetAnchor(V2(j["anchor"]));
    if (j.contains("anchorMin")) r.anchorMin = V2(j["anchorMin"]);
    if (j.contains("anchorMax")) r.anchorMax = V2(j["anchorMax"]);
    if (j.contains("pivot")) r.pivot = V2(j["pivot"]);
    if (j.contains("position")) r.anchoredPosition = V2(j["position"]);
    if (j.contains("size")) r.sizeDelta = V2(j["size"]);
}

void ApplyShape(UiImage& img, const json& n) {
    const std::string shape = Get<std::string>(n, "shape", "rect");
    img.shape = shape == "rounded"  ? ImageShape::Rounded
                : shape == "circle" ? ImageShape::Circle
                                    : ImageShape::Rectangle;
    // Absent radius and outline keys keep what the image already holds, so a widget's own values
    // must be set before this call.
    img.cornerRadius = Get<float>(n, "radius", img.cornerRadius);
    img.outlineColor = ColorAt(n, "outline", img.outlineColor);
    img.outlineWidth = Get<float>(n, "outlineWidth", img.outlineWidth);
}

// Sets the label's text and style but not its colour, which Build has already applied.
void ApplyText(Label& l, const json& n) {
    l.SetText(Get<std::string>(n, "text", ""));
    l.fontSize = Get<float>(n, "fontSize", l.fontSize);
    l.bold = Get<bool>(n, "bold", l.bold);
    // The last branch of each choice below is also the default. Checker has refused other words,
    // so a typo cannot end up there unnoticed.
    const std::string a = Get<std::string>(n, "align", "left");
    l.align = a == "center" ? TextAlign::Center : a == "right" ? TextAlign::Right : TextAlign::Left;
    const std::string v = Get<std::string>(n, "valign", "middle");
    l.valign = v == "top" ? TextVAlign::Top : v == "bottom" ? TextVAlign::Bottom : TextVAlign::Middle;
    const std::string o = Get<std::string>(n, "overflow", "ellipsis");
    l.overflow = o == "clip" ? TextOverflow::Clip : o == "wrap" ? TextOverflow::Wrap : TextOverflow::Ellipsis;
    // Labels get a shadow unless the template says otherwise.
    const std::string e = Get<std::string>(n, "effect", "shadow");
    l.effect = e == "none" ? TextEffect::None : e == "outline" ? TextEffect::Outline : TextEffect::Shadow;
    l.effectColor = ColorAt(n, "effectColor", l.effectColor);
}

Label& MakeLabel(GameObject& parent, const std::string& name, const std::string& text, float size,
                 ColorRGBA color, TextAlign align, float margin) {
    RectTransform& r = StretchedChild(parent, name, 0);
    // The margin is taken off both sides of the width: 8 gives a size delta of -16. The height
    // stays that of the parent.
    r.sizeDelta = {-2 * margin, 0};
    Label& l = r.gameObject().AddComponent<Label>();
    l.SetText(text);
    l.fontSize = size;
    l.color = color;
    l.align = align;
    return l;
}

// Writes all three flags, so an absent key resets the control to its default here.
void ApplyControl(Selectable& s, const json& n) {
    s.interactable = Get<bool>(n, "interactable", true);
    s.autoFocus = Get<bool>(n, "autoFocus", false);
    s.navigable = Get<bool>(n, "navigable", true);
}

// Adds one widget's components to an object, then creates its children. The node must have passed
// Checker, and the object should not have been built before: a rectangle is reused, but graphics
// and controls would be added a second time.
void Build(GameObject& go, const json& n) {
    const std::string type = Get<std::string>(n, "type", "Panel");
    const Kind kind = Kinds().at(type);
    RectTransform* rt = go.GetComponent<RectTransform>();
    // A root handed to BuildInto may already have a rectangle; new children do not.
    if (!rt) rt = &go.AddComponent<RectTransform>();
    ApplyRect(*rt, n);
    const bool raycast = Get<bool>(n, "raycast", true);
    switch (kind) {
    case Kind::Panel:
        // A Panel without a colour gets no graphic and serves as a container that places its
        // children.
        if (n.contains("color")) {
            UiImage& img = go.AddComponent<UiImage>();
            img.color = ColorAt(n, "color", img.color);
            img.raycastTarget = raycast;
            ApplyShape(img, n);
        }
        break;
    case Kind::UiImage: {
        UiImage& img = go.AddComponent<UiImage>();
        img.color = ColorAt(n, "color", img.color);
        img.raycastTarget = raycast;
        ApplyShape(img, n);
        break;
    }
    case Kind::Label: {
        Label& l = go.AddComponent<Label>();
        l.color = ColorAt(n, "color", l.color);
        // Unlike the other graphics, a label is no pointer target unless asked, so text does not
        // take the pointer from what lies under it.
        l.raycastTarget = Get<bool>(n, "raycast", false);
        ApplyText(l, n);
        break;
    }
    case Kind::Button: {
        UiImage& img = go.AddComponent<UiImage>();
        img.color = ColorAt(n, "color", {0.12f, 0.3f, 0.5f, 0.92f});
        img.shape = ImageShape::Rounded;
        ApplyShape(img, n);
        img.raycastTarget = raycast;
        Button& b = go.AddComponent<Button>();
        // Lets the painter tint this image with the button's state. The pointer does not own the
        // image; both live on the same object.
        b.targetGraphic = &img;
        ApplyControl(b, n);
        Label& l = MakeLabel(go, "Label", Get<std::string>(n, "label", ""), Get<float>(n, "fontSize", 26),
                             ColorAt(n, "labelColor", {1, 1, 1, 1}), TextAlign::Center, 8);
        l.bold = Get<bool>(n, "bold", false);
        break;
    }
    case Kind::Toggle: {
        // The whole row is the hit area; the box sits at the left, the label beside it.
        UiImage& hit = go.AddComponent<UiImage>();
        hit.color = ColorAt(n, "color", {0, 0, 0, 0});
        hit.raycastTarget = raycast;
        Toggle& t = go.AddComponent<Toggle>();
        t.targetGraphic = &hit;
        ApplyControl(t, n);
        // Anchored to the middle of the row's left edge with its pivot there too, so the box stays
        // at the left and centred for any row height.
        RectTransform& box = Child(go, "Box").AddComponent<RectTransform>();
        box.anchorMin = {0, 0.5f};
        box.anchorMax = {0, 0.5f};
        box.pivot = {0, 0.5f};
        box.sizeDelta = {32, 32};
        UiImage& boxImg = box.gameObject().AddComponent<UiImage>();
        boxImg.color = ColorAt(n, "boxColor", {1, 1, 1, 0.9f});
        boxImg.shape = ImageShape::Rounded;
        boxImg.cornerRadius = 6;
        // A margin of 7 inside the 32 box leaves a mark of 18 by 18.
        RectTransform& mark = StretchedChild(box.gameObject(), "Checkmark", 7);
        UiImage& markImg = mark.gameObject().AddComponent<UiImage>();
        markImg.color = ColorAt(n, "checkColor", {0.1f, 0.45f, 0.85f, 1});
        markImg.shape = ImageShape::Rounded;
        markImg.cornerRadius = 3;
        t.checkmark = &markImg;
        Label& l = MakeLabel(go, "Label", Get<std::string>(n, "label", ""), Get<float>(n, "fontSize", 24),
                             ColorAt(n, "labelColor", {1, 1, 1, 1}), TextAlign::Left, 0);
        RectTransform& lr = l.rect();
        lr.anchorMin = {0, 0};
        lr.anchorMax = {1, 1};
        lr.pivot = {0, 0.5f};
        // 44 is the box's 32 plus a gap of 12. The width is reduced by the same 44, so the label
        // still ends at the row's right edge.
        lr.anchoredPosition = {44, 0};
        lr.sizeDelta = {-44, 0};
        // Going through "on" first makes an isOn of false a real change of state for SetIsOn. The
        // checkmark is assigned above, so both calls find it.
        t.SetIsOn(true, false);
        t.SetIsOn(Get<bool>(n, "isOn", false), false);
        break;
    }
    case Kind::Slider: {
        UiImage& hit = go.AddComponent<UiImage>();
        // Transparent, so the painter emits nothing for it, yet it makes the slider's whole
        // rectangle a pointer target. The template's "color" goes to the track instead.
        hit.color = {0, 0, 0, 0};
        hit.raycastTarget = raycast;
        Slider& s = go.AddComponent<Slider>();
        ApplyControl(s, n);
        RectTransform& track = Child(go, "Track").AddComponent<RectTransform>();
        // Spans the full width at mid-height, 10 high; the hit area around it can be much taller.
        track.anchorMin = {0, 0.5f};
        track.anchorMax = {1, 0.5f};
        track.sizeDelta = {0, 10};
        UiImage& trackImg = track.gameObject().AddComponent<UiImage>();
        trackImg.color = ColorAt(n, "color", {1, 1, 1, 0.35f});
        trackImg.shape = ImageShape::Rounded;
        trackImg.cornerRadius = 5;
        // Track, fill and handle are no pointer targets, so a press on any of them reaches the
        // image on the slider's own object.
        trackImg.raycastTarget = false;
        RectTransform& fill = StretchedChild(track.gameObject(), "Fill", 0);
        UiImage& fillImg = fill.gameObject().AddComponent<UiImage>();
        fillImg.color = ColorAt(n, "fillColor", {0.25f, 0.65f, 1, 1});
        fillImg.shape = ImageShape::Rounded;
        fillImg.cornerRadius = 5;
        fillImg.raycastTarget = false;
        RectTransform& handle = Child(go, "Handle").AddComponent<RectTransform>();
        handle.sizeDelta = {28, 28};
        UiImage& handleImg = handle.gameObject().AddComponent<UiImage>();
        handleImg.color = ColorAt(n, "handleColor", {1, 1, 1, 1});
        handleImg.shape = ImageShape::Circle;
        handleImg.raycastTarget = false;
        // The state colours show on the handle, since the hit image is invisible.
        s.targetGraphic = &handleImg;
        s.fillRect = &fill;
        s.handleRect = &handle;
        // Range, whole numbers and step are set before the value, so SetValue works with the
        // template's limits and not the component's defaults. Without a "value" the slider starts
        // at its minimum.
        s.minValue = Get<float>(n, "min", 0);
        s.maxValue = Get<float>(n, "max", 1);
        s.wholeNumbers = Get<bool>(n, "wholeNumbers", false);
        s.step = Get<float>(n, "step", 0);
        s.SetValue(Get<float>(n, "value", s.minValue), false);
        // Runs last, once the fill and handle rectangles, the range and the value are all in
        // place.
        s.Sync();
        break;
    }
    case Kind::InputField: {
        UiImage& bg = go.AddComponent<UiImage>();
        bg.color = ColorAt(n, "color", {0.05f, 0.1f, 0.16f, 0.85f});
        bg.shape = ImageShape::Rounded;
        bg.cornerRadius = 6;
        ApplyShape(bg, n);
        bg.raycastTarget = raycast;
        InputField& f = go.AddComponent<InputField>();
        f.targetGraphic = &bg;
        ApplyControl(f, n);
        const float size = Get<float>(n, "fontSize", 24);
        // Placeholder and text share size, margin and alignment, so the first typed character
        // appears where the placeholder stood.
        Label& ph = MakeLabel(go, "Placeholder", Get<std::string>(n, "placeholder", ""), size,
                              {1, 1, 1, 0.45f}, TextAlign::Left, 12);
        ph.effect = TextEffect::None;
        Label& text =
            MakeLabel(go, "Text", "", size, ColorAt(n, "textColor", {1, 1, 1, 1}), TextAlign::Left, 12);
        // A field shows its text from the start and cuts it at the edge; an ellipsis would replace
        // characters that can still be edited.
        text.overflow = TextOverflow::Clip;
        text.effect = TextEffect::None;
        f.placeholder = &ph;
        f.textLabel = &text;
        // Set before the text, as are both labels, so the initial text meets a fully set up field.
        f.characterLimit = Get<int>(n, "characterLimit", 0);
        f.SetText(Get<std::string>(n, "text", ""), false);
        break;
    }
    }
    // Applied after the widget's own parts and before its children, which are then created under
    // an already inactive parent.
    if (n.contains("active")) go.SetActive(n["active"].get<bool>());
    if (auto it = n.find("children"); it != n.end())
        for (const json& c : *it) {
            // A child without a name is called after its type. These come after the parts the
            // widget made for itself, such as a button's "Label".
            GameObject& child = Child(go, Get<std::string>(c, "name", Get<std::string>(c, "type", "Panel")));
            Build(child, c);
        }
}

} // namespace

UiTemplate::UiTemplate() = default;
UiTemplate::~UiTemplate() = default;
// A moved-from template has no root, like a default one: name() is empty and BuildInto does
// nothing.
UiTemplate::UiTemplate(UiTemplate&&) noexcept = default;
UiTemplate& UiTemplate::operator=(UiTemplate&&) noexcept = default;
// Copies share one checked tree, so copying is cheap.
UiTemplate::UiTemplate(const UiTemplate&) = default;

// Throws UiTemplateError for bad JSON or a failed check and returns a template only when the whole
// tree has passed. The file name serves for messages and as a source for the name; nothing is read
// from disk.
UiTemplate UiTemplate::Parse(std::string_view text, const std::string& file) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        // nlohmann's byte offset is the place here.
        throw UiTemplateError(file + ": byte " + std::to_string(e.byte) + ": not valid JSON (" + e.what() +
                              ")");
    }
    // Must come before anything reads the document: the Get below relies on "name" being a string.
    Checker{file}.Node(doc, "", true);
    auto node = std::make_shared<Node>();
    // Read before doc is moved from. Without a name, "ui/hud.json" gives "hud".
    node->name = Get<std::string>(doc, "name", std::filesystem::path(file).stem().string());
    node->data = std::move(doc);
    UiTemplate t;
    t.root_ = std::move(node);
    t.file_ = file;
    return t;
}

// Errors show displayName when there is one, so messages can carry a short name instead of the
// full path.
UiTemplate UiTemplate::Load(const std::string& path, const std::string& displayName) {
    const std::string shown = displayName.empty() ? path : displayName;
    // Binary mode keeps the bytes as they are in the file, so the byte offset in a JSON error
    // points at the right spot.
    std::ifstream f(path, std::ios::binary);
    if (!f) throw UiTemplateError(shown + ": cannot be read");
    std::stringstream ss;
    ss << f.rdbuf();
    return Parse(ss.str(), shown);
}

const std::string& UiTemplate::name() const {
    // The method returns a reference, so a template without a root needs a string that outlives
    // the call.
    static const std::string none;
    return root_ ? root_->name : none;
}

void UiTemplate::BuildInto(GameObject& root) const {
    if (!root_) return;
    // A name the caller has chosen is kept; the template's name replaces just an empty or default
    // one.
    if (root.name().empty() || root.name() == "New Object") root.SetName(root_->name);
    const json& n = root_->data;
    // A UI tree needs a Canvas at its top. An object without a parent gets one in any case, a
    // nested one when its template asks for it.
    if (n.contains("canvas") || !root.transform().parent()) {
        Canvas& c = root.GetComponent<Canvas>() ? *root.GetComponent<Canvas>() : root.AddComponent<Canvas>();
        // A canvas entry without sortOrder sets 0, also on a Canvas that was there before. With no
        // entry an existing order is left alone.
        if (n.contains("canvas")) c.sortOrder = Get<int>(n["canvas"], "sortOrder", 0);
    }
    Build(root, n);
}

GameObject& UiTemplate::Instantiate(Transform* parent, Runtime& rt) const {
    GameObject& go = rt.CreateObject(name(), parent ? &parent->gameObject().scene() : nullptr);
    // The parent is set before building because BuildInto decides about the Canvas by looking for
    // one.
    if (parent) go.transform().SetParent(parent, false);
    BuildInto(go);
    return go;
}

// Loads the .json files directly inside the folder and registers a builder for each. The returned
// list holds the errors, already logged; an empty list means that every file found was registered.
std::vector<std::string> RegisterUiTemplates(Assets& assets, const std::string& folder) {
    std::vector<std::string> errors;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // A folder that cannot be opened yields an empty walk and an error code instead of an
    // exception.
    if (ec) {
        errors.push_back(folder + ": " + ec.message());
        Log::Error("ui: " + errors.back());
        return errors;
    }
    // Directory order depends on the file system; sorting makes registration and error order the
    // same everywhere.
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
        // "hud.json" is reported as "ui/hud.json" and registered as "ui/hud".
        const std::string shown = "ui/" + p.filename().string();
        try {
            auto t = std::make_shared<UiTemplate>(UiTemplate::Load(p.string(), shown));
            // The builder shares ownership of the template, so the tree lives as long as the
            // registration. Later edits to the file have no effect until it is loaded again.
            assets.RegisterTemplate("ui/" + p.stem().string(), [t](GameObject& root) { t->BuildInto(root); });
        } catch (const UiTemplateError& e) {
            // A faulty file is noted and skipped, so one mistake does not take the other templates
            // with it.
            errors.push_back(e.what());
            Log::Error(std::string("ui template: ") + e.what());
        }
    }
    return errors;
}

} // namespace Skerrow
