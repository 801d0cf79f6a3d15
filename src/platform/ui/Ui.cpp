// platform/ui: layout, controls, focus and input routing.
//
// [SECTION] helpers
// [SECTION] layout
// [SECTION] controls
// [SECTION] system
// [SECTION] input routing
// [SECTION] finding widgets
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Overlay.h"
#include "platform/ui/UiInternal.h"

namespace Skerrow {

// ---- [SECTION] helpers ------------------------------------------------------------------------

namespace {

constexpr float kReferenceShortSide = 720.0f;

UiSystem* SystemOf(const Component& c) {
    return c.gameObject().runtime().FindSystem<UiSystem>();
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Steps back one byte, then over continuation bytes to the start of the character: in "aé", which
// takes three bytes, it goes from 3 to 1 and then to 0.
int PrevBoundary(const std::string& s, int i) {
    if (i <= 0) return 0;
    --i;
    while (i > 0 && IsContinuation(s[static_cast<size_t>(i)]))
        --i;
    return i;
}

int NextBoundary(const std::string& s, int i) {
    const int n = static_cast<int>(s.size());
    if (i >= n) return n;
    ++i;
    while (i < n && IsContinuation(s[static_cast<size_t>(i)]))
        ++i;
    return i;
}

// Counts code points by skipping continuation bytes, so "é" is one although it takes two bytes. A
// letter written with a separate combining mark counts as two.
int CountChars(std::string_view s) {
    int n = 0;
    for (char c : s)
        n += IsContinuation(c) ? 0 : 1;
    return n;
}

} // namespace

float CanvasScaleFor(float w, float h) {
    const float shorter = std::min(w, h);
    // A 1920 x 1080 screen gives 1.5. A zero or negative size gives 1, since Layout divides by the
    // result.
    return shorter > 0 ? shorter / kReferenceShortSide : 1.0f;
}

uint32_t PackColor(const ColorRGBA& c) {
    auto b = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // Red goes into the low byte and alpha into the high one: opaque red is 0xFF0000FF.
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

void UiInput::Clear() {
    pointers.clear();
    navX = navY = 0;
    submit = cancel = fromNavigation = false;
    text.clear();
    edits.clear();
}

// ---- [SECTION] layout -------------------------------------------------------------------------

void RectTransform::Stretch(float margin) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    anchoredPosition = {0, 0};
    // LayoutIn adds sizeDelta to the span between the anchors, so a margin of 10 in a parent 200
    // wide gives a width of 180, and the centred pivot splits the rest into 10 on each side.
    sizeDelta = {-2 * margin, -2 * margin};
}

Rect RectTransform::LayoutIn(const Rect& p) const {
    const Vec2 aMin(p.x + p.width * anchorMin.x, p.y + p.height * anchorMin.y);
    const Vec2 aMax(p.x + p.width * anchorMax.x, p.y + p.height * anchorMax.y);
    const Vec2 size(aMax.x - aMin.x + sizeDelta.x, aMax.y - aMin.y + sizeDelta.y);
    // anchoredPosition moves the pivot from its place between the anchors, and the corner follows
    // from the pivot. In a parent 200 wide with both anchors at 0.5, pivot 1, sizeDelta 50 and an
    // offset of 10, the pivot sits at 110 and the left edge at 60.
    const Vec2 at(aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x,
                  aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y);
    return {at.x - size.x * pivot.x, at.y - size.y * pivot.y, size.x, size.y};
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

void Canvas::OnEnable() {
    gameObject().runtime().System<UiSystem>().Register(*this);
}

void Canvas::OnDisable() {
    if (UiSystem* s = SystemOf(*this)) s->Unregister(*this);
}

RectTransform& Graphic::rect() const {
    RectTransform* r = gameObject().GetComponent<RectTransform>();
    // A missing RectTransform is added, so even this const call can change the object, and callers
    // need no null check.
    if (!r) r = &gameObject().AddComponent<RectTransform>();
    return *r;
}

void Label::SetText(std::string_view t) {
    if (t == text_) return;
    text_.assign(t.data(), t.size());
    // Raised only when the text differs, so a changed version_ means that anything made from the
    // old text is out of date.
    ++version_;
}

// ---- [SECTION] controls -----------------------------------------------------------------------

bool Selectable::focused() const {
    const UiSystem* s = SystemOf(*this);
    return s && s->focused() == this;
}

RectTransform& Selectable::rect() const {
    RectTransform* r = gameObject().GetComponent<RectTransform>();
    if (!r) r = &gameObject().AddComponent<RectTransform>();
    return *r;
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    hovered_ = pressed_ = false;
    if (UiSystem* s = SystemOf(*this); s && s->focused() == this) s->SetFocus(nullptr);
}

void Toggle::SetIsOn(bool on, bool notify) {
    // Done before the early return, so that a call with the value already held still brings the
    // checkmark into line.
    if (checkmark) checkmark->gameObject().SetActive(on);
    if (on == on_) return;
    on_ = on;
    if (notify) onValueChanged.Raise(on_);
}

void Slider::SetValue(float v, bool notify) {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // A NaN would pass through std::clamp unchanged and end up in value_; it and the infinities
    // become the lower limit instead.
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    // Brings fill and handle into line even when the value stays the same, since the limits may
    // have changed.
    Sync();
    if (v == value_) return;
    value_ = v;
    Sync();
    if (notify) onValueChanged.Raise(value_);
}

float Slider::normalizedValue() const {
    const float range = maxValue - minValue;
    // The signed range lets a slider run backwards: with minValue 10 and maxValue 0, a value of 8
    // gives -2 / -10 = 0.2. An empty range gives 0 rather than a division by zero.
    return range != 0 ? std::clamp((value_ - minValue) / range, 0.0f, 1.0f) : 0.0f;
}

bool Slider::OnMove(int dx) {
    if (dx == 0) return false;
    float s = step;
    // Without a step of its own, one move is 1 for whole numbers and otherwise a tenth of the
    // range. That tenth keeps its sign, so a positive dx goes toward maxValue on a reversed slider
    // as well.
    if (s <= 0) s = wholeNumbers ? 1.0f : (maxValue - minValue) / 10.0f;
    SetValue(value_ + static_cast<float>(dx) * s);
    // Reported as used even at the end of the range, so Navigate does not carry the focus away
    // from the slider.
    return true;
}

void Slider::OnDrag(Vec2 px) {
    const Rect& r = rect().screenRect();
    if (r.width <= 0) return;
    const float t = std::clamp((px.x - r.x) / r.width, 0.0f, 1.0f);
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::Sync() {
    const float t = normalizedValue();
    if (fillRect) {
        fillRect->anchorMin = {0, 0};
        fillRect->anchorMax = {t, 1};
        fillRect->sizeDelta = {0, 0};
        fillRect->anchoredPosition = {0, 0};
    }
    if (handleRect) {
        handleRect->anchorMin = {t, 0.5f};
        handleRect->anchorMax = {t, 0.5f};
        handleRect->anchoredPosition = {0, 0};
    }
}

void InputField::SetText(std::string_view t, bool notify) {
    std::string s(t);
    if (characterLimit > 0 && CountChars(s) > characterLimit) {
        int chars = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            if (IsContinuation(s[i])) continue;
            // Cuts before the first character past the limit: with limit 3, "abécd" is cut at byte
            // 4, where c begins, which leaves "abé" whole.
            if (chars++ == characterLimit) {
                s.resize(i);
                break;
            }
        }
    }
    const bool changed = s != text_;
    text_ = std::move(s);
    caret_ = anchor_ = static_cast<int>(text_.size());
    if (textLabel) textLabel->SetText(text_);
    if (placeholder) placeholder->gameObject().SetActive(text_.empty());
    if (changed && notify) onValueChanged.Raise(text_);
}

void InputField::Select(int anchor, int caret) {
    const int n = static_cast<int>(text_.size());
    anchor_ = std::clamp(anchor, 0, n);
    caret_ = std::clamp(caret, 0, n);
    // An offset inside a character is moved back to its first byte, so that later cuts do not
    // split it.
    while (anchor_ > 0 && anchor_ < n && IsContinuation(text_[static_cast<size_t>(anchor_)]))
        --anchor_;
    while (caret_ > 0 && caret_ < n && IsContinuation(text_[static_cast<size_t>(caret_)]))
        --caret_;
}

std::string InputField::selectedText() const {
    const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    return text_.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
}

void InputField::InsertText(std::string_view utf8) {
    std::string clean;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c; // one line, no controls
    const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    // With a selection, an insertion that comes out empty still goes on and removes the selected
    // text.
    if (clean.empty() && a == b) return;
    if (characterLimit > 0) {
        // The selected characters count as already gone: with limit 5, the text "hello" and two
        // characters selected, 5 - (5 - 2) = 2 new ones fit.
        const int room =
            characterLimit - (CountChars(text_) - CountChars(std::string_view(text_).substr(
                                                      static_cast<size_t>(a), static_cast<size_t>(b - a))));
        if (room <= 0 && a == b) return;
        int chars = 0;
        for (size_t i = 0; i < clean.size(); ++i) {
            if (IsContinuation(clean[i])) continue;
            if (chars++ == std::max(room, 0)) {
                clean.resize(i);
                break;
            }
        }
    }
    text_.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), clean);
    caret_ = anchor_ = a + static_cast<int>(clean.size());
    Changed();
}

void InputField::Edit(EditKey key, bool shift) {
    const int n = static_cast<int>(text_.size());
    const bool selection = anchor_ != caret_;
    auto moveTo = [&](int to) {
        caret_ = to;
        // With shift the anchor stays and the selection grows or shrinks; without it the anchor
        // follows the caret and the selection is gone.
        if (!shift) anchor_ = caret_;
    };
    switch (key) {
    case EditKey::Left:
        if (selection && !shift)
            moveTo(std::min(anchor_, caret_));
        else
            moveTo(PrevBoundary(text_, caret_));
        break;
    case EditKey::Right:
        if (selection && !shift)
            moveTo(std::max(anchor_, caret_));
        else
            moveTo(NextBoundary(text_, caret_));
        break;
    case EditKey::Home:
        moveTo(0);
        break;
    case EditKey::End:
        moveTo(n);
        break;
    case EditKey::SelectAll:
        anchor_ = 0;
        caret_ = n;
        break;
    case EditKey::Backspace:
    case EditKey::Delete:
        if (!selection) {
            // With nothing selected, the neighbouring character becomes the selection, and the
            // erase below serves both cases. Backspace at the start or Delete at the end selects
            // nothing, and the call returns without raising onValueChanged.
            if (key == EditKey::Backspace)
                anchor_ = PrevBoundary(text_, caret_);
            else
                anchor_ = NextBoundary(text_, caret_);
        }
        if (anchor_ == caret_) return;
        {
            const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
            text_.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
            caret_ = anchor_ = a;
        }
        Changed();
        return;
    }
    if (Runtime* rt = Runtime::Current()) lastEdit_ = rt->unscaledTime();
}

void InputField::Changed() {
    if (textLabel) textLabel->SetText(text_);
    if (placeholder) placeholder->gameObject().SetActive(text_.empty());
    if (Runtime* rt = Runtime::Current()) lastEdit_ = rt->unscaledTime();
    onValueChanged.Raise(text_);
}

void InputField::OnSubmit() {
    // Losing the focus raises onEndEdit too, so a listener can hear of the same text twice, on
    // submit and then on leaving.
    onEndEdit.Raise(text_);
}

void InputField::OnPointerDown(Vec2 px) {
    if (UiSystem* s = SystemOf(*this)) {
        const int at = uidetail::CaretIndexAt(*s, *this, px.x);
        Select(at, at);
    }
    if (Runtime* rt = Runtime::Current()) lastEdit_ = rt->unscaledTime();
}

void InputField::OnFocus(bool gained) {
    if (gained) {
        Select(0, static_cast<int>(text_.size())); // typing replaces, as a player expects
    } else {
        anchor_ = caret_;
        scroll_ = 0;
        onEndEdit.Raise(text_);
    }
    if (Runtime* rt = Runtime::Current()) lastEdit_ = rt->unscaledTime();
}

bool InputField::OnMove(int dx) {
    if (dx == 0) return false;
    Edit(dx < 0 ? EditKey::Left : EditKey::Right, false);
    // The caret uses up horizontal moves, even at either end of the text, so sideways navigation
    // stays in the field.
    return true;
}

float InputField::caretAge() const {
    Runtime* rt = Runtime::Current();
    return rt ? rt->unscaledTime() - lastEdit_ : 0.0f;
}

// ---- [SECTION] system -------------------------------------------------------------------------

struct UiSystem::Impl::Overlay final : OverlayPainter {
    explicit Overlay(UiSystem& s) : system(s) {}
    void PaintOverlay(OverlayFrame& frame) override { system.impl_->painter->Paint(frame); }
    UiSystem& system;
};

UiSystem::UiSystem(Runtime& runtime) : runtime_(runtime), impl_(std::make_unique<Impl>()) {
    impl_->painter = uidetail::MakePainter(*this);
    impl_->gatherer = uidetail::MakeGatherer(*this);
    impl_->overlay = std::make_unique<Impl::Overlay>(*this);
    // The overlay list gets a raw pointer to an object that impl_ owns, so Shutdown has to remove
    // it before impl_ goes.
    Skerrow::Overlay::Add(impl_->overlay.get(), 0);
}

UiSystem::~UiSystem() {
    Shutdown();
}

UiSystem& UiSystem::Current() {
    Runtime* rt = Runtime::Current();
    if (!rt) throw std::logic_error("UiSystem::Current: no runtime");
    return rt->System<UiSystem>();
}

void UiSystem::Shutdown() {
    if (!impl_) return;
    if (impl_->overlay) Skerrow::Overlay::Remove(impl_->overlay.get());
    if (impl_->gatherer) impl_->gatherer->Detach();
}

Vec2 UiSystem::screenSize() const {
    if (screenOverride_) return *screenOverride_;
    if (GraphicsDevice* d = GraphicsDevice::Current())
        return {static_cast<float>(d->width()), static_cast<float>(d->height())};
    return {1280, 720};
}

void UiSystem::SetScreenSize(Vec2 px) {
    screenOverride_ = px;
}

float UiSystem::canvasScale() const {
    const Vec2 s = screenSize();
    return CanvasScaleFor(s.x, s.y);
}

bool UiSystem::hasDejaVu() const {
    return impl_->painter->hasDejaVu();
}

std::string UiSystem::ShownText(const Label& label) {
    Layout();
    return impl_->painter->Shown(label);
}

void UiSystem::Register(Canvas& c) {
    if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end()) canvases_.push_back(&c);
    // A stable sort, so canvases with equal sortOrder keep the order in which they registered.
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
}

void UiSystem::Unregister(Canvas& c) {
    std::erase(canvases_, &c);
}

void UiSystem::Layout() {
    const Vec2 screen = screenSize();
    const float scale = CanvasScaleFor(screen.x, screen.y);
    drawOrder_.clear();
    // Sorting orders change rarely; the check keeps a steady frame free of the sort's buffer.
    const auto bySort = [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; };
    if (!std::is_sorted(canvases_.begin(), canvases_.end(), bySort))
        std::stable_sort(canvases_.begin(), canvases_.end(), bySort);
    for (Canvas* c : canvases_) {
        GameObject& go = c->gameObject();
        if (!go.activeInHierarchy() || !c->enabled() || !c->visible) continue;
        Transform* up = go.transform().parent();
        if (up && up->gameObject().GetComponentInParent<Canvas>()) continue; // drawn with its outer canvas
        // Canvas units with the origin at the bottom left: at 1920 x 1080 the scale is 1.5 and
        // this is 1280 x 720. A rectangle at y 0 with height 100 then gets its top edge on screen
        // at 1080 - 100 * 1.5 = 930.
        const Rect whole(0, 0, screen.x / scale, screen.y / scale);
        Walk(go, whole, &drawOrder_);
    }
    // Rectangles in screen pixels, top-left origin.
    for (GameObject* go : drawOrder_)
        if (RectTransform* r = go->GetComponent<RectTransform>())
            r->screen_ = {r->rect_.x * scale, screen.y - r->rect_.yMax() * scale, r->rect_.width * scale,
                          r->rect_.height * scale};
}

void UiSystem::Walk(GameObject& go, const Rect& parent, std::vector<GameObject*>* order) {
    // An object without a RectTransform passes its parent's rectangle on to its children.
    Rect mine = parent;
    RectTransform* r = go.GetComponent<RectTransform>();
    if (r) {
        if (go.GetComponent<Canvas>())
            mine = parent; // a canvas covers the screen whatever its rectangle says
        else
            mine = r->LayoutIn(parent);
        r->rect_ = mine;
    }
    // Must come before the children: Sync sets the anchors of the fill and the handle, and those
    // below the slider are laid out further down in this same walk.
    if (Slider* s = go.GetComponent<Slider>()) s->Sync();
    // Parents go in before their children, so a later entry counts as lying on top; HitTest relies
    // on this by reading the list backwards.
    order->push_back(&go);
    for (Transform* ch : go.transform().children()) {
        GameObject& c = ch->gameObject();
        if (c.activeSelf() && !c.destroyed()) Walk(c, mine, order);
    }
}

void UiSystem::SetFocus(Selectable* s) {
    if (s == focused_) return;
    Selectable* old = focused_;
    focused_ = s;
    if (old) old->OnFocus(false);
    if (s) s->OnFocus(true);
}

namespace {

// The control that owns a hit: the graphic's own object or the nearest ancestor with one.
Selectable* OwnerOf(Graphic* g) {
    for (Transform* t = g ? &g->transform() : nullptr; t; t = t->parent()) {
        Selectable* found = nullptr;
        t->gameObject().ForEachComponent<Selectable>([&](Selectable& s) {
            // A control that is not interactable still owns the hit, so a press on it does not
            // fall through to an ancestor control.
            if (!found && s.enabled()) found = &s;
        });
        if (found) return found;
    }
    return nullptr;
}

bool Usable(const Selectable* s) {
    return s && s->interactable && s->isActiveAndEnabled();
}

} // namespace

Graphic* UiSystem::HitTest(Vec2 px) const {
    for (auto it = drawOrder_.rbegin(); it != drawOrder_.rend(); ++it) {
        GameObject* go = *it;
        RectTransform* r = go->GetComponent<RectTransform>();
        if (!r || !r->screen_.Contains(px)) continue;
        Graphic* hit = nullptr;
        go->ForEachComponent<Graphic>([&](Graphic& g) {
            if (!hit && g.enabled() && g.raycastTarget) hit = &g;
        });
        // The first graphic hit ends the search even if no control owns it, so a panel with
        // raycastTarget set shields the controls behind it.
        if (hit) return hit;
    }
    return nullptr;
}

std::vector<Selectable*> UiSystem::NavigableControls() const {
    std::vector<Selectable*> out;
    for (GameObject* go : drawOrder_)
        go->ForEachComponent<Selectable>([&](Selectable& s) {
            if (Usable(&s) && s.navigable) out.push_back(&s);
        });
    return out;
}

void UiSystem::Navigate(int dx, int dy) {
    const std::vector<Selectable*> all = NavigableControls();
    if (all.empty()) return;
    if (!Usable(focused_)) {
        // Without a usable focus the direction does not matter: the first control in draw order
        // gets it. Process relies on this when it calls Navigate(0, 0).
        SetFocus(all.front());
        return;
    }
    if (dx != 0 && focused_->OnMove(dx)) return;
    // When both directions are given, the vertical link wins. A link that is null or leads to an
    // unusable control is passed over, and the search by position decides.
    Selectable* explicitNext = dy > 0   ? focused_->navUp
                               : dy < 0 ? focused_->navDown
                               : dx < 0 ? focused_->navLeft
                                        : focused_->navRight;
    if (Usable(explicitNext)) {
        SetFocus(explicitNext);
        return;
    }
    // The nearest control in that direction, preferring ones in line: the score grows with the
    // alignment and falls with the distance.
    const Vec2 from = focused_->rect().screenRect().center();
    const Vec2 dir(static_cast<float>(dx), static_cast<float>(-dy)); // screen y is down
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* s : all) {
        if (s == focused_) continue;
        const Vec2 v = s->rect().screenRect().center() - from;
        const float along = v.x * dir.x + v.y * dir.y;
        // Leaves out controls behind or level with the focused one, and with them a zero distance
        // that the score would divide by.
        if (along <= 0.5f) continue;
        const float d2 = v.x * v.x + v.y * v.y;
        // The cosine of the angle divided by the squared distance. Moving right, a control at
        // offset (100, 0) scores 1 / 10000 = 0.0001 and one at (60, 60) about 0.71 / 7200 =
        // 0.000098, so the one in line wins although it is farther away.
        const float score = along / std::sqrt(d2) / d2;
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    if (best) SetFocus(best);
}

// ---- [SECTION] input routing ------------------------------------------------------------------

void UiSystem::BeginFrame() {
    impl_->gatherer->Attach(runtime_);
}

void UiSystem::AfterLateUpdate() {
    UiInput& in = impl_->gatherer->input();
    Process(in);
    in.Clear();
}

void UiSystem::Process(const UiInput& in) {
    Layout();
    if (focused_ && !Usable(focused_)) SetFocus(nullptr);
    std::erase_if(captures_, [](const Capture& c) { return !c.target->isActiveAndEnabled(); });
    // While input is held, presses are let go without a click and the frame's other input, cancel
    // included, is dropped. The mouse position is still tracked, so that hover is right once input
    // resumes.
    if (inputHeld_) {
        for (const UiInput::Pointer& p : in.pointers)
            if (p.id == 0) mouse_ = p.position;
        for (const Capture& c : captures_)
            c.target->pressed_ = false;
        captures_.clear();
        for (GameObject* go : drawOrder_)
            go->ForEachComponent<Selectable>([](Selectable& s) { s.hovered_ = false; });
        return;
    }

    for (const UiInput::Pointer& p : in.pointers) {
        if (p.id == 0) mouse_ = p.position;
        switch (p.kind) {
        case UiInput::Pointer::Kind::Move:
            // Drags go to the control that captured the pointer, even when the pointer has left
            // its rectangle.
            for (const Capture& c : captures_)
                if (c.pointer == p.id) c.target->OnDrag(p.position);
            break;
        case UiInput::Pointer::Kind::Down: {
            focusVisible_ = false;
            Selectable* s = OwnerOf(HitTest(p.position));
            if (!Usable(s)) {
                if (dynamic_cast<InputField*>(focused_)) SetFocus(nullptr); // a click elsewhere ends the edit
                break;
            }
            std::erase_if(captures_, [&](const Capture& c) { return c.pointer == p.id; });
            captures_.push_back({p.id, s});
            s->pressed_ = true;
            // The focus comes before OnPointerDown: an InputField selects its whole text on
            // gaining focus, and the press must then replace that selection with a caret at the
            // clicked place.
            SetFocus(s);
            s->OnPointerDown(p.position);
            break;
        }
        case UiInput::Pointer::Kind::Up: {
            auto it = std::find_if(captures_.begin(), captures_.end(),
                                   [&](const Capture& c) { return c.pointer == p.id; });
            if (it == captures_.end()) break;
            Selectable* s = it->target;
            captures_.erase(it);
            s->pressed_ = false;
            // A click counts when the release is over the control that was pressed.
            if (Usable(s) && OwnerOf(HitTest(p.position)) == s) s->OnPointerClick(p.position);
            break;
        }
        }
        if (!in.pointers.empty()) Layout(); // a handler may have changed the tree
    }

    // Hover follows the mouse only; fingers have no hover.
    Selectable* hover = mouse_ ? OwnerOf(HitTest(*mouse_)) : nullptr;
    for (GameObject* go : drawOrder_)
        go->ForEachComponent<Selectable>([&](Selectable& s) { s.hovered_ = &s == hover && Usable(&s); });

    if (in.fromNavigation) focusVisible_ = true;
    if (!Usable(focused_)) {
        focused_ = nullptr;
        Selectable* first = nullptr;
        // Runs whenever nothing usable holds the focus, so a control with autoFocus takes it again
        // in the same frame in which a click elsewhere dropped it. The first one in draw order
        // wins.
        for (GameObject* go : drawOrder_)
            go->ForEachComponent<Selectable>([&](Selectable& s) {
                if (!first && s.autoFocus && s.navigable && Usable(&s)) first = &s;
            });
        if (first) SetFocus(first);
    }
    // Navigation comes before the text, so what was typed in the same frame goes to the newly
    // focused field.
    if (in.navX != 0 || in.navY != 0) Navigate(in.navX, in.navY);
    if (auto* field = dynamic_cast<InputField*>(focused_)) {
        if (!in.text.empty()) field->InsertText(in.text);
        for (const UiInput::Edit& e : in.edits)
            field->Edit(e.key, e.shift);
    }
    if (in.submit) {
        // Without a usable focus, a submit moves the focus to the first navigable control instead
        // of pressing one.
        if (Usable(focused_))
            focused_->OnSubmit();
        else
            Navigate(0, 0);
    }
    if (in.cancel) cancel.Raise();
}

// ---- [SECTION] finding widgets ----------------------------------------------------------------

namespace {

GameObject* FindByName(GameObject& go, std::string_view name) {
    // Goes depth first and tests the root itself as well as inactive objects; the first match
    // wins.
    if (go.name() == name) return &go;
    for (Transform* ch : go.transform().children())
        if (GameObject* f = FindByName(ch->gameObject(), name)) return f;
    return nullptr;
}

} // namespace

GameObject* FindUi(GameObject& root, std::string_view path) {
    // A bare name is looked for in the whole tree. A path with a slash names direct children step
    // by step, starting below root, whose own name is not part of it.
    if (path.find('/') == std::string_view::npos) return FindByName(root, path);
    GameObject* at = &root;
    size_t start = 0;
    while (at && start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string_view part =
            path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        GameObject* next = nullptr;
        // Among children of equal name the first is taken, and the search does not come back to
        // try the others: "Panel/Ok" gives null when the first Panel has no Ok.
        for (Transform* ch : at->transform().children())
            if (ch->gameObject().name() == part) {
                next = &ch->gameObject();
                break;
            }
        at = next;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return at;
}

} // namespace Skerrow
