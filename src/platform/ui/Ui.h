#pragma once
// platform/ui: the retained UI of the engine layer, drawn over the 3D view.
//
// Offers:
//   - a tree of layout rectangles (RectTransform) on ordinary scene objects: anchors min/max,
//     anchored position, size, pivot; sibling order sets draw order; an inactive object hides
//     its whole subtree. A Canvas at the root of a tree covers the screen in canvas units: the
//     1280 x 720 reference scaled by the screen's shorter side (scale = min(w, h) / 720).
//   - graphics: Label (UTF-8 text in DejaVu Sans, left/centre/right, shadow or outline, elided
//     or clipped to its rectangle, optional wrapping) and UiImage (solid, textured, tinted;
//     rectangle, rounded rectangle or circle);
//   - controls (Selectable): Button, Toggle, Slider, InputField (focus, caret, selection), with
//     pointer (mouse), touch and controller/keyboard focus navigation: arrows / d-pad move the
//     focus to the nearest control in that direction, Enter / the south button presses, Escape /
//     the east button raises UiSystem::cancel. Hit-testing picks the last-drawn raycast target
//     under the pointer, so a panel drawn over a button blocks it.
//   - templates: UI trees as JSON files (content/ui/*.json), registered with the asset service
//     under "ui/<file stem>"; a malformed file or an unknown widget type is an error that names
//     the file and the place in it ("ui/race.json: /children/2/type: unknown widget type 'Buton'").
//   - UiSystem (a RuntimeSystem): input once per frame after all updates, layout, and drawing in
//     one batched overlay pass after the scene (platform/render's Overlay); also the frame of
//     the immediate-mode GUI for diagnostics (immediateGui).
// Frame: input is routed in AfterLateUpdate, so click handlers run after the game's LateUpdate;
// layout and drawing happen when the renderer paints overlays, after every camera (positions a
// widget takes in a before-render handler are the ones drawn).
// Hides: Dear ImGui (font atlas, draw lists), SDL events and GL. Without a graphics device the
// tree still lays out and takes injected input (tests, headless runs); nothing is drawn.
// Allocation: layout and drawing allocate nothing per frame once buffers have grown; a Label
// rebuilds its shaped text only when its text, size or rectangle changes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/math/Rect.h"

namespace Skerrow {

class Assets;
class Texture2D;
namespace uidetail {
class ImGuiPainter;
}
class UiSystem;
class Selectable;

/// The font file the UI reads (DejaVu Sans by default); set before the first text is measured.
/// A file that cannot be read gives the built-in font and one warning.
void SetUiFontPath(std::string path);

/// The canvas scale for a screen: the shorter side over the reference's shorter side (720).
float CanvasScaleFor(float screenWidth, float screenHeight);

// ---- [SECTION] layout -------------------------------------------------------------------------

/// The layout rectangle of a UI object. Units are canvas units (reference pixels), y up, origin at
/// the parent's lower-left corner. The rectangle is: anchors place a box in the parent (min == max
/// gives a point), sizeDelta adds to that box's size, pivot is the point of the rectangle that
/// sits at the anchors plus anchoredPosition.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec2 pivot{0.5f, 0.5f};

    /// Both anchors at once.
    void SetAnchor(Vec2 a) { anchorMin = anchorMax = a; }
    /// Fills the parent with a margin (canvas units) on every side.
    void Stretch(float margin = 0);

    /// The rectangle from the last layout, in canvas units from the canvas's lower-left corner.
    const Rect& canvasRect() const { return rect_; }
    /// The same in screen pixels, top-left origin, y down (what hit-testing and drawing use).
    const Rect& screenRect() const { return screen_; }
    /// Lays this rectangle out in a parent rectangle (canvas units); children are laid out by the
    /// system. Returns the result.
    Rect LayoutIn(const Rect& parent) const;

    RectTransform* parentRect() const;

private:
    friend class UiSystem;
    Rect rect_, screen_;
};

/// The root of a UI tree. Trees draw by increasing sortOrder, then in the order they were enabled.
class Canvas : public Component {
public:
    int sortOrder = 0;
    /// Hidden, the tree is neither laid out, drawn nor hit by the pointer or focus moves, while its
    /// objects stay active and their updates and routines go on.
    bool visible = true;
    void OnEnable() override;
    void OnDisable() override;
};

// ---- [SECTION] graphics -----------------------------------------------------------------------

/// Packs a colour for drawing; alpha included.
uint32_t PackColor(const ColorRGBA& c);

class Graphic : public Component {
public:
    ColorRGBA color{1, 1, 1, 1};
    /// Whether the pointer can hit it (and so be blocked by it).
    bool raycastTarget = true;
    RectTransform& rect() const;
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };
enum class TextOverflow {
    Ellipsis, // cut with "…" to fit the width
    Clip,     // cut at the rectangle's edge
    Wrap      // wrapped at the width, clipped at the bottom
};
enum class TextEffect { None, Shadow, Outline };

class Label : public Graphic {
public:
    Label() { raycastTarget = false; }
    float fontSize = 24; // canvas units (reference pixels)
    TextAlign align = TextAlign::Left;
    TextVAlign valign = TextVAlign::Middle;
    TextOverflow overflow = TextOverflow::Ellipsis;
    bool bold = false;
    TextEffect effect = TextEffect::Shadow; // keeps text readable over bright sea
    ColorRGBA effectColor{0, 0, 0, 0.6f};

    const std::string& text() const { return text_; }
    /// Changes the text; a text equal to the current one costs a comparison only.
    void SetText(std::string_view t);

private:
    friend class uidetail::ImGuiPainter;
    std::string text_;
    // Shaped text cached for (text, width, pixel size).
    std::string shown_;
    uint64_t shownVersion_ = 0, version_ = 1;
    float shownWidth_ = -1, shownPx_ = -1;
};

enum class ImageShape { Rectangle, Rounded, Circle };

class UiImage : public Graphic {
public:
    std::shared_ptr<Texture2D> texture; // null: solid colour
    /// Texture coordinates of the lower-left and upper-right corners (v up, as textures store rows).
    Vec2 uvMin{0, 0}, uvMax{1, 1};
    ImageShape shape = ImageShape::Rectangle;
    float cornerRadius = 8;             // canvas units, for Rounded
    ColorRGBA outlineColor{0, 0, 0, 0}; // alpha 0: no outline
    float outlineWidth = 2;             // canvas units
};

// ---- [SECTION] controls -----------------------------------------------------------------------

/// Something that takes focus, pointer presses and navigation. It tints its target graphic (by
/// default the UiImage on its own object) by state.
class Selectable : public Component {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr; // found on the object at Awake when null
    ColorRGBA normalColor{1, 1, 1, 1}, highlightedColor{0.85f, 0.92f, 1, 1},
        pressedColor{0.7f, 0.78f, 0.9f, 1}, focusedColor{0.92f, 0.96f, 1, 1},
        disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    /// The ring drawn round the control while it has a visible focus.
    ColorRGBA focusRingColor{1, 0.84f, 0.3f, 1};
    /// Takes part in arrow / d-pad navigation.
    bool navigable = true;
    /// Gets the focus when nothing has it and this control is on screen (a dialog's default).
    bool autoFocus = false;
    /// Explicit neighbours; null: the nearest control in that direction.
    Selectable *navUp = nullptr, *navDown = nullptr, *navLeft = nullptr, *navRight = nullptr;

    bool focused() const;
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    RectTransform& rect() const;

    void Awake() override;
    void OnDisable() override;

    // Called by the system (override in controls).
    virtual void OnSubmit() {}
    /// Left / right while focused; true when the control used it (a slider moves).
    virtual bool OnMove(int dx) {
        (void)dx;
        return false;
    }
    virtual void OnPointerDown(Vec2 screenPx) { (void)screenPx; }
    virtual void OnDrag(Vec2 screenPx) { (void)screenPx; }
    virtual void OnPointerClick(Vec2 screenPx) {
        (void)screenPx;
        OnSubmit();
    }
    virtual void OnFocus(bool gained) { (void)gained; }

private:
    friend class UiSystem;
    bool hovered_ = false, pressed_ = false;
};

class Button : public Selectable {
public:
    /// Raised by a click, a tap, or Enter / the south button while focused.
    Event<> onClick;
    void OnSubmit() override { onClick.Raise(); }
};

class Toggle : public Selectable {
public:
    Graphic* checkmark = nullptr; // shown while on
    Event<bool> onValueChanged;
    bool isOn() const { return on_; }
    /// Sets the state; raises onValueChanged when it changes and notify is true.
    void SetIsOn(bool on, bool notify = true);
    void OnSubmit() override { SetIsOn(!on_); }

private:
    bool on_ = false;
};

class Slider : public Selectable {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    /// Step of one left / right press; 0: a tenth of the range (1 for whole numbers).
    float step = 0;
    RectTransform* fillRect = nullptr;   // stretched from the left to the value
    RectTransform* handleRect = nullptr; // placed at the value
    Event<float> onValueChanged;

    float value() const { return value_; }
    /// Clamps (and rounds for whole numbers); raises onValueChanged on a change when notify.
    void SetValue(float v, bool notify = true);
    float normalizedValue() const;

    bool OnMove(int dx) override;
    void OnPointerDown(Vec2 screenPx) override { OnDrag(screenPx); }
    void OnDrag(Vec2 screenPx) override;
    void OnPointerClick(Vec2) override {}
    /// Keeps fill and handle where the value is (the system calls it before layout).
    void Sync();

private:
    float value_ = 0;
};

/// A one-line text field. Focused, it takes typed text; the caret and a selection move with the
/// arrows (shift selects), Home / End, Backspace / Delete, Ctrl+A selects all; Enter ends the edit.
class InputField : public Selectable {
public:
    Label* textLabel = nullptr;   // shows the text
    Label* placeholder = nullptr; // shown while the text is empty
    int characterLimit = 0;       // UTF-8 characters; 0: none
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(std::string_view t, bool notify = true);
    /// Byte offsets into text(): the caret and the other end of the selection (equal: none).
    int caret() const { return caret_; }
    int selectionAnchor() const { return anchor_; }
    void Select(int anchor, int caret);
    std::string selectedText() const;

    // Editing, as the system calls it (public for tests and on-screen keyboards).
    void InsertText(std::string_view utf8);
    enum class EditKey { Left, Right, Home, End, Backspace, Delete, SelectAll };
    void Edit(EditKey key, bool shift = false);

    void OnSubmit() override;
    void OnPointerDown(Vec2 screenPx) override;
    void OnPointerClick(Vec2) override {}
    void OnFocus(bool gained) override;
    bool OnMove(int dx) override;

    /// Seconds since the last edit; the caret blinks from it.
    float caretAge() const;
    /// Screen px of the text scrolled out at the left while it is edited: a text wider than the
    /// field moves so that the caret stays in sight. 0 when the field is not focused (it then
    /// shows its start, cut as its label cuts).
    float scroll() const { return scroll_; }

private:
    friend class uidetail::ImGuiPainter; // keeps scroll_ with the caret as it draws
    void Changed();
    std::string text_;
    int caret_ = 0, anchor_ = 0;
    float lastEdit_ = 0;
    float scroll_ = 0;
};

// ---- [SECTION] the system ---------------------------------------------------------------------

/// One frame of UI input, screen pixels with a top-left origin. Gathered from the input system's
/// events; tests fill it themselves.
struct UiInput {
    /// Pointer events in the order they happened (a press and release may share a frame).
    struct Pointer {
        enum class Kind { Move, Down, Up };
        int id = 0;    // 0: the mouse; fingers 1 and up
        Vec2 position; // px, top-left origin
        Kind kind = Kind::Move;
    };
    std::vector<Pointer> pointers;
    int navX = 0, navY = 0; // -1 / +1: a navigation step (y up is +1)
    bool submit = false, cancel = false;
    /// Set when keys or buttons drove this frame (the focus is then drawn); cleared by pointers.
    bool fromNavigation = false;
    std::string text; // typed UTF-8
    struct Edit {
        InputField::EditKey key;
        bool shift;
    };
    std::vector<Edit> edits;
    void Clear();
};

class UiSystem : public RuntimeSystem {
public:
    explicit UiSystem(Runtime& runtime);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// The system of the running Runtime, created on first use.
    static UiSystem& Current();

    // ---- screen and layout ----
    /// Screen size in pixels: the graphics device's, or what SetScreenSize gave (no device).
    Vec2 screenSize() const;
    void SetScreenSize(Vec2 pixels);
    float canvasScale() const;
    /// Lays out every active canvas now (drawing and input do it themselves).
    void Layout();

    // ---- input and focus ----
    /// Routes one frame of input (the system calls it with the input system's events).
    void Process(const UiInput& input);
    Selectable* focused() const { return focused_; }
    /// Whether the focus is shown (keys or a controller moved it last, not the pointer).
    bool focusVisible() const { return focusVisible_; }
    /// Moves the focus (null clears it).
    void SetFocus(Selectable* s);
    /// The topmost raycast target under a screen point (px, top-left origin), or null.
    Graphic* HitTest(Vec2 screenPx) const;
    /// True when a raycast target of the UI is under the point (touch steering ignores it).
    bool IsPointerOverUi(Vec2 screenPx) const { return HitTest(screenPx) != nullptr; }
    /// Escape / the east button / the back gesture.
    Event<> cancel;
    /// Held, the UI takes no input: presses, navigation, typing and cancel are dropped, hover and
    /// pressed states are cleared (a full-screen card over everything has the player's attention).
    void SetInputHeld(bool held) { inputHeld_ = held; }
    bool inputHeld() const { return inputHeld_; }

    // ---- drawing ----
    /// Raised while the frame's immediate-mode GUI is open (Dear ImGui calls are allowed there;
    /// only platform/ code may make them).
    Event<> immediateGui;
    /// The text the renderer would draw for a label now (elided / clipped), for tests.
    std::string ShownText(const Label& label);
    /// Counts of the last painted frame.
    struct Stats {
        int widgets = 0, labels = 0, vertices = 0, commands = 0;
        double cpuMilliseconds = 0; // layout + draw-list building
    };
    const Stats& lastFrame() const { return stats_; }
    /// Whether DejaVu Sans was found (else the built-in font, with one warning).
    bool hasDejaVu() const;

    // RuntimeSystem
    void BeginFrame() override;
    void AfterLateUpdate() override;
    void Shutdown() override;

    // Internal (Canvas, painter).
    void Register(Canvas& c);
    void Unregister(Canvas& c);
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class uidetail::ImGuiPainter;
    void Walk(GameObject& go, const Rect& parent, std::vector<GameObject*>* drawOrder);
    void Navigate(int dx, int dy);
    std::vector<Selectable*> NavigableControls() const;

    Runtime& runtime_;
    std::unique_ptr<Impl> impl_;
    std::vector<Canvas*> canvases_;
    std::vector<GameObject*> drawOrder_; // objects of the last layout, in draw order
    Selectable* focused_ = nullptr;
    bool focusVisible_ = false;
    bool inputHeld_ = false;
    std::optional<Vec2> mouse_;
    struct Capture {
        int pointer;
        Selectable* target;
    };
    std::vector<Capture> captures_;
    std::optional<Vec2> screenOverride_;
    Stats stats_;
};

// ---- [SECTION] templates ----------------------------------------------------------------------

/// A UI template that failed to load: what() names the file and the JSON place.
class UiTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A parsed, checked UI template. JSON form (every key optional except "type" on children):
///   { "name": "Menu", "canvas": { "sortOrder": 0 },
///     "children": [ { "type": "Label", "name": "title", "text": "Skerrow", "fontSize": 64,
///                     "align": "center", "color": "#ffffffff",
///                     "rect": { "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
///                               "position": [0, -40], "size": [600, 80] } } ] }
/// Widget types: Panel (a bare rectangle), Image (a UiImage), Label, Button, Toggle, Slider, InputField.
/// The keys each type takes are listed in UiTemplate.cpp (KeysOf); an unknown key is an error.
class UiTemplate {
public:
    /// Parses and checks; throws UiTemplateError("<file>: <place>: <what>").
    static UiTemplate Parse(std::string_view json, const std::string& fileName);
    static UiTemplate Load(const std::string& path, const std::string& displayName = "");

    /// Builds the tree under `parent` (its root becomes a child); returns the root object.
    GameObject& Instantiate(Transform* parent, Runtime& rt) const;
    /// Builds the tree into an existing root object (the asset service's template form).
    void BuildInto(GameObject& root) const;
    const std::string& name() const;

    struct Node;
    UiTemplate();
    ~UiTemplate();
    UiTemplate(UiTemplate&&) noexcept;
    UiTemplate& operator=(UiTemplate&&) noexcept;
    UiTemplate(const UiTemplate&);

private:
    std::shared_ptr<const Node> root_;
    std::string file_;
};

/// Registers every content/ui/*.json (under `folder`) with the asset service as "ui/<stem>".
/// Returns the errors of files that did not load (each also logged); those are not registered.
std::vector<std::string> RegisterUiTemplates(Assets& assets, const std::string& folder);

// ---- [SECTION] finding widgets ------------------------------------------------------------------

/// The first descendant (or the object itself) with that name, active or not; null when none.
/// A name with '/' walks the path from `root` ("matchEnd/continue").
GameObject* FindUi(GameObject& root, std::string_view nameOrPath);
/// The component T on FindUi(root, name), or null.
template <class T>
T* FindUi(GameObject& root, std::string_view nameOrPath) {
    GameObject* go = FindUi(root, nameOrPath);
    return go ? go->GetComponent<T>() : nullptr;
}

} // namespace Skerrow
