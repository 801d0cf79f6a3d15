/*
 * Builds the menu's controls as small object trees: a builder creates an object, gives it a
 * RectTransform, then a background and the control itself, and returns a reference for the caller
 * to wire up or restyle. Row parts are placed from the panel's top-left corner with y pointing up,
 * so lower rows have more negative y. Selectors and widgets are joined by callbacks that hold
 * plain references, so both sides must stay alive for as long as either can call the other.
 */
#include "app/MenuWidgets.h"

namespace Skerrow::App::Widgets {
namespace {

constexpr ColorRGBA kText{1, 1, 1, 1};
constexpr ColorRGBA kCaption{0.78f, 0.88f, 0.98f, 1};
constexpr ColorRGBA kButton{0.13f, 0.36f, 0.62f, 0.95f};
constexpr ColorRGBA kTrack{0.2f, 0.26f, 0.34f, 1};

// Anchored at the top-left of the parent, pivot top-left: positions read as offsets from there.
RectTransform& TopLeft(GameObject& go, Vec2 position, Vec2 size) {
    auto& r = go.AddComponent<RectTransform>();
    r.SetAnchor({0, 1});
    r.pivot = {0, 1};
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return r;
}

// The child goes into its parent's own scene; it has no RectTransform yet, which the caller must
// add.
GameObject& Child(GameObject& parent, const std::string& name) {
    GameObject& go = parent.runtime().CreateObject(name, &parent.scene());
    go.transform().SetParent(&parent.transform(), false);
    return go;
}

UiImage& Fill(GameObject& go, ColorRGBA colour, ImageShape shape = ImageShape::Rounded, float radius = 8) {
    auto& img = go.AddComponent<UiImage>();
    img.color = colour;
    img.shape = shape;
    img.cornerRadius = radius;
    return img;
}

} // namespace

GameObject& Screen(Runtime& rt, Scene* scene, const std::string& name, int sortOrder) {
    GameObject& go = rt.CreateObject(name, scene);
    // Switched off while it is put together, so the canvas first becomes active with its sort
    // order already set.
    go.SetActive(false);
    go.AddComponent<RectTransform>().Stretch();
    go.AddComponent<Canvas>().sortOrder = sortOrder;
    go.SetActive(true);
    return go;
}

GameObject& Panel(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pivot, Vec2 position,
                  Vec2 size, ColorRGBA colour) {
    GameObject& go = Child(parent, name);
    auto& r = go.AddComponent<RectTransform>();
    r.SetAnchor(anchor);
    r.pivot = pivot;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    Fill(go, colour, ImageShape::Rounded, 14);
    return go;
}

Label& Text(GameObject& parent, const std::string& name, const std::string& text, Vec2 position, Vec2 size,
            float fontSize, TextAlign align) {
    GameObject& go = Child(parent, name);
    TopLeft(go, position, size);
    auto& l = go.AddComponent<Label>();
    l.fontSize = fontSize;
    l.align = align;
    l.color = kText;
    l.SetText(text);
    return l;
}

Button& MakeButton(GameObject& parent, const std::string& name, const std::string& text, Vec2 position,
                   Vec2 size, std::function<void()> onClick) {
    GameObject& go = Child(parent, name);
    TopLeft(go, position, size);
    Fill(go, kButton);
    auto& b = go.AddComponent<Button>();
    b.onClick.Add(std::move(onClick));
    Label& l = Text(go, "text", text, {0, 0}, size, kFontSize, TextAlign::Center);
    // The label fills the button, so the centred text stays in the middle whatever the button's
    // size.
    l.rect().Stretch();
    return b;
}

SelectorControl& SelectorRow(GameObject& panel, const RowLayout& L, int row, const std::string& name,
                             const std::string& caption, UI::EnumSelector& selector) {
    // The control takes what the caption leaves. With the default layout, row 2 gives y = -(20 +
    // 92) = -112, h = 40, x = 20 + 190 = 210 and w = 480 - 190 = 290.
    const float y = L.Y(row), h = kRowHeight - 6, x = L.left + kCaptionWidth, w = L.width - kCaptionWidth;
    Text(panel, name + "Caption", caption, {L.left, y}, {kCaptionWidth, h}).color = kCaption;
    GameObject& go = Child(panel, name);
    TopLeft(go, {x, y}, {w, h});
    Fill(go, {1, 1, 1, 0.08f});
    auto& control = go.AddComponent<SelectorControl>();
    control.step = [&selector](int d) { d < 0 ? selector.PreviousOption() : selector.NextOption(); };
    // The value lies between two square arrows of side h: with w = 290 and h = 40 it starts at 40
    // and is 210 wide.
    Label& value = Text(go, "value", "", {h, 0}, {w - 2 * h, h}, kFontSize, TextAlign::Center);
    // The label starts empty and is filled when the selector calls this with its option's text.
    selector.text = [&value](const std::string& t) { value.SetText(t); };
    // The arrows are for the pointer; the row itself is the focus stop.
    Button& prev =
        MakeButton(go, "previous", "<", {0, 0}, {h, h}, [&selector] { selector.PreviousOption(); });
    Button& next = MakeButton(go, "next", ">", {w - h, 0}, {h, h}, [&selector] { selector.NextOption(); });
    prev.navigable = next.navigable = false;
    return control;
}

Slider& SliderRow(GameObject& panel, const RowLayout& L, int row, const std::string& name,
                  const std::string& caption, float lo, float hi, Label** valueLabel) {
    const float y = L.Y(row), h = kRowHeight - 6, x = L.left + kCaptionWidth, w = L.width - kCaptionWidth;
    Text(panel, name + "Caption", caption, {L.left, y}, {kCaptionWidth, h}).color = kCaption;
    // A null valueLabel means no number column, and the track gets those 64 units: 290 - 0 - 8 =
    // 282 wide instead of 218.
    const float valueWidth = valueLabel ? 64 : 0;
    GameObject& go = Child(panel, name);
    // The track is 40 % of the row's height and centred in it: with h = 40 it starts 12 down and
    // is 16 high, leaving 12 below.
    TopLeft(go, {x, y - h * 0.3f}, {w - valueWidth - 8, h * 0.4f});
    Fill(go, kTrack, ImageShape::Rounded, 6);
    GameObject& fill = Child(go, "fill");
    auto& fr = fill.AddComponent<RectTransform>();
    fr.Stretch();
    // The fill and the handle ignore the pointer, so a press on them reaches the track object,
    // which carries the Slider.
    Fill(fill, kButton, ImageShape::Rounded, 6).raycastTarget = false;
    GameObject& handle = Child(go, "handle");
    auto& hr = handle.AddComponent<RectTransform>();
    hr.sizeDelta = {h * 0.7f, h * 0.7f};
    Fill(handle, {1, 1, 1, 1}, ImageShape::Circle).raycastTarget = false;
    auto& s = go.AddComponent<Slider>();
    s.minValue = lo;
    s.maxValue = hi;
    s.wholeNumbers = true;
    s.step = 1;
    s.fillRect = &fr;
    s.handleRect = &hr;
    if (valueLabel)
        *valueLabel = &Text(panel, name + "Value", "", {L.left + L.width - valueWidth, y}, {valueWidth, h},
                            kFontSize, TextAlign::Right);
    return s;
}

Slider& ColorRow(GameObject& panel, const RowLayout& L, int row, const std::string& name,
                 const std::string& caption, UI::ColorSelector& selector) {
    const float y = L.Y(row), h = kRowHeight - 6;
    // The slider's value is a palette index, from 0 to count() - 1 in whole steps.
    Slider& s = SliderRow(panel, L, row, name, caption, 0, static_cast<float>(selector.count() - 1), nullptr);
    // The swatch sits left of the track, so the track is moved over by its width.
    RectTransform& track = s.rect();
    // With h = 40 the gap is 40 + 8 + 14 = 62: the track moves from x = 210 to 272 and narrows
    // from 282 to 220, so its right end stays at 492. At the lowest value the handle reaches left
    // to 258, 8 clear of the swatch's edge at 250.
    const float gap = h + 8 + h * 0.35f; // the handle's half width clear of the swatch
    track.anchoredPosition.x += gap;
    track.sizeDelta.x -= gap;
    GameObject& sw = Child(panel, name + "Swatch");
    TopLeft(sw, {L.left + kCaptionWidth, y}, {h, h});
    UiImage& swatch = Fill(sw, {1, 1, 1, 1}, ImageShape::Rounded, 6);
    swatch.outlineColor = {1, 1, 1, 0.9f};
    swatch.raycastTarget = false;
    selector.colorSlider = [&s, &swatch, &selector](float v) {
        s.SetValue(v, false);
        // The colour comes from the selector, not from v, so the selector's value must be up to
        // date when it calls this.
        swatch.color = selector.value;
    };
    s.onValueChanged.Add([&selector](float v) {
        // Only a change of index goes back to the selector: a slider at 3 with option 3 current
        // does nothing.
        if (static_cast<int>(v) != selector.CurrentOption()) selector.SetCurrentColor(v);
    });
    return s;
}

InputField& NameRow(GameObject& panel, const RowLayout& L, int row, const std::string& caption,
                    int characterLimit) {
    const float y = L.Y(row), h = kRowHeight - 6, x = L.left + kCaptionWidth, w = L.width - kCaptionWidth;
    Text(panel, "nameCaption", caption, {L.left, y}, {kCaptionWidth, h}).color = kCaption;
    GameObject& go = Child(panel, "name");
    TopLeft(go, {x, y}, {w, h});
    UiImage& bg = Fill(go, {1, 1, 1, 0.14f}, ImageShape::Rounded, 6);
    bg.outlineColor = {1, 1, 1, 0.35f};
    auto& field = go.AddComponent<InputField>();
    field.characterLimit = characterLimit;
    // The typed text and the hint share one rectangle, inset by 10 at each side: a field 290 wide
    // leaves 270.
    Label& text = Text(go, "text", "", {10, 0}, {w - 20, h});
    Label& hint = Text(go, "placeholder", "Your name", {10, 0}, {w - 20, h});
    hint.color = {1, 1, 1, 0.45f};
    field.textLabel = &text;
    field.placeholder = &hint;
    return field;
}

} // namespace Skerrow::App::Widgets
