/*
 * Shows one full-screen card at a time and takes it down on a press or a timeout. Show fetches the
 * card through a per-placement cache, builds its UI tree and holds the UI's input; AfterLateUpdate
 * then polls for a skip each frame and keeps the countdown text current. root_ is the state the
 * rest hangs on: non-null means a card is up. Taking a card down only marks the input for release,
 * and EndFrame does the releasing, so it must run after AfterLateUpdate within a frame. Initialize
 * has to succeed before Show does anything.
 */
#include "platform/ads/AdService.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Texture.h"
#include "platform/scene/DataFile.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Ui.h"

namespace Skerrow {
namespace {

constexpr const char* kSkipText = "Press any key to continue";

// Adds the RectTransform here because Build dereferences GetComponent<RectTransform>() on its
// children without a null check.
GameObject& Child(Runtime& rt, GameObject& parent, const char* name) {
    GameObject& go = rt.CreateObject(name, &parent.scene());
    go.transform().SetParent(&parent.transform(), false);
    go.AddComponent<RectTransform>();
    return go;
}

} // namespace

AdService::AdService(Runtime& runtime) : runtime_(runtime) {}

AdService::~AdService() = default;

// The cast matters: isdigit is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
bool AdService::ValidGameId(std::string_view id) {
    return id.size() == 7 && std::all_of(id.begin(), id.end(),
                                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Stops at the first fault and never returns a half-filled card. The caller may pass a null error
// pointer when it does not want the reason.
std::optional<AdService::Card> AdService::LoadCard(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Card> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string readError;
    const std::optional<DataNode> doc = ReadDataFile(path, &readError);
    if (!doc) return fail(readError);
    DataReader r(std::filesystem::path(path).filename().string());
    Card card;
    if (!r.Expect(*doc, "", DataNode::Type::Object)) return fail(r.error());
    const DataNode& text = (*doc)["text"];
    if (!r.Expect(text, "text", DataNode::Type::String)) return fail(r.error());
    card.text = text.AsString("");
    if (card.text.empty()) return fail(r.Message("text", "is empty"));
    if (doc->Has("title")) {
        if (!r.Expect((*doc)["title"], "title", DataNode::Type::String)) return fail(r.error());
        card.title = (*doc)["title"].AsString("");
    }
    if (doc->Has("background")) {
        float c[3];
        if (!r.Vector((*doc)["background"], "background", c, 3, 1.0)) return fail(r.error());
        // Negative components are turned down here, as a separate step after the reader's own
        // check.
        if (std::any_of(c, c + 3, [](float v) { return v < 0; }))
            return fail(r.Message("background", "must hold three numbers from 0 to 1"));
        card.background = {c[0], c[1], c[2], 1};
    }
    if (doc->Has("image")) {
        const DataNode& image = (*doc)["image"];
        if (!r.Expect(image, "image", DataNode::Type::String)) return fail(r.error());
        const std::string file = image.AsString("");
        // Only a file next to the card: the card cannot reach out of its folder.
        if (file.empty() || file.find('/') != std::string::npos || file.find('\\') != std::string::npos)
            return fail(r.Message("image", "must name a PNG file next to the card"));
        // A loading exception becomes an ordinary failure, so a card with an unreadable image is
        // rejected whole rather than shown as text only.
        try {
            card.image = Texture2D::LoadPNG((std::filesystem::path(path).parent_path() / file).string());
        } catch (const std::exception& e) {
            return fail(r.source() + ": " + e.what());
        }
        card.image->SetFilterMode(FilterMode::Bilinear);
        card.image->SetWrapMode(TextureWrapMode::Clamp);
    }
    return card;
}

// A bad identifier also clears one accepted earlier, since initialized() tests only whether
// gameId_ is empty.
bool AdService::Initialize(std::string_view gameId) {
    if (!ValidGameId(gameId)) {
        Log::Warning("adverts: the game identifier '" + std::string(gameId) +
                     "' is not seven digits; no adverts are shown");
        gameId_.clear();
        return false;
    }
    gameId_ = gameId;
    return true;
}

// Caches failures as well as cards: an empty entry stops the file from being read and warned about
// again until Shutdown clears the map. Map nodes do not move on insertion, so the returned pointer
// outlives later lookups, but not that clearing.
const AdService::Card* AdService::CardFor(std::string_view placement) {
    auto it = cards_.find(placement);
    if (it == cards_.end()) {
        const std::string path = Resources::ContentPath("ads/" + std::string(placement) + ".json").string();
        std::string error;
        std::optional<Card> card = LoadCard(path, &error);
        if (!card) Log::Warning("adverts: no card for '" + std::string(placement) + "': " + error);
        it = cards_.emplace(std::string(placement), std::move(card)).first;
    }
    return it->second ? &*it->second : nullptr;
}

// An existing card wins before the placement is even looked up, so true does not mean that this
// placement's card is the one on screen.
bool AdService::Show(std::string_view placement) {
    if (!initialized()) return false;
    if (showing()) return true;
    const Card* card = CardFor(placement);
    if (!card) return false;
    Build(*card);
    shownAt_ = runtime_.unscaledTime();
    held_ = true; // whatever is down now (the press that led here) must be let go first
    // A card closed earlier in this frame may have left a release pending; it must not free the
    // input under the new card.
    releaseUi_ = false;
    HoldUi(true);
    return true;
}

float AdService::shownSeconds() const {
    return showing() ? runtime_.unscaledTime() - shownAt_ : 0.0f;
}

// Expects no card to be up, because it overwrites root_, text_ and hint_. The objects belong to
// the runtime; these pointers only refer to them. Setting root_ at the end is what makes showing()
// true.
void AdService::Build(const Card& card) {
    Runtime& rt = runtime_;
    GameObject& root = rt.CreateObject("HouseCard", &rt.persistentScene());
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().sortOrder = kSortOrder;

    GameObject& back = Child(rt, root, "background");
    back.GetComponent<RectTransform>()->Stretch();
    UiImage& fill = back.AddComponent<UiImage>();
    fill.color = card.background;
    fill.raycastTarget = true; // the pointer reaches nothing under the card

    // The art at 16:9 in the reference canvas, with room for the hint above it and the line below.
    if (card.image) {
        GameObject& art = Child(rt, root, "art");
        auto& r = *art.GetComponent<RectTransform>();
        r.anchoredPosition = {0, 30};
        r.sizeDelta = {1000, 562};
        UiImage& img = art.AddComponent<UiImage>();
        img.texture = card.image;
        img.shape = ImageShape::Rounded;
        img.cornerRadius = 14;
        img.outlineColor = {1, 1, 1, 0.85f};
        img.outlineWidth = 3;
    }
    if (!card.title.empty()) {
        GameObject& t = Child(rt, root, "title");
        auto& r = *t.GetComponent<RectTransform>();
        r.anchoredPosition = {0, 250};
        r.sizeDelta = {1000, 90};
        Label& title = t.AddComponent<Label>();
        title.SetText(card.title);
        title.fontSize = 72;
        title.bold = true;
        title.align = TextAlign::Center;
        title.effect = TextEffect::Outline;
        title.effectColor = {0.02f, 0.08f, 0.18f, 0.9f};
    }
    GameObject& line = Child(rt, root, "text");
    auto& lr = *line.GetComponent<RectTransform>();
    lr.anchorMin = {0, 0};
    lr.anchorMax = {1, 0};
    lr.pivot = {0.5f, 0};
    lr.anchoredPosition = {0, 26};
    // The anchors span the full width, so this width is relative to the parent: -160 leaves 80
    // units free on either side.
    lr.sizeDelta = {-160, 44};
    text_ = &line.AddComponent<Label>();
    text_->SetText(card.text);
    text_->fontSize = 30;
    text_->align = TextAlign::Center;

    GameObject& hint = Child(rt, root, "hint");
    auto& hr = *hint.GetComponent<RectTransform>();
    hr.SetAnchor({1, 1});
    hr.pivot = {1, 1};
    hr.anchoredPosition = {-20, -12};
    hr.sizeDelta = {420, 30};
    hint_ = &hint.AddComponent<Label>();
    hint_->fontSize = 20;
    hint_->align = TextAlign::Right;
    hint_->color = {1, 1, 1, 0.85f};
    // Matches what AfterLateUpdate works out at zero seconds, so the first countdown update does
    // not change the text.
    hint_->SetText("Skip in " + std::to_string(static_cast<int>(kSkippableAfter)));
    root_ = &root;
}

// Combines two tests. Keys and mouse buttons report a fresh down directly, which counts even while
// something else is held. Touches and gamepad buttons are seen only as a level, so they count when
// nothing was down at the previous call. A key held since before Show gives down with held_ true
// and no new key-down, so it is ignored until released.
bool AdService::PressSeen() {
    InputSystem* input = runtime_.FindSystem<InputSystem>();
    if (!input) return false;
    // A tap or click shorter than a frame is down and up within it: it shows as this frame's down.
    bool tapped = false;
    for (int k = 1; k < static_cast<int>(Key::Count) && !tapped; ++k)
        tapped = input->GetKeyDown(static_cast<Key>(k));
    for (int b = 0; b < 3 && !tapped; ++b)
        tapped = input->GetMouseButtonDown(b);
    bool down = input->anyKey() || input->touchCount() > 0;
    for (int b = 0; b < 3 && !down; ++b)
        down = input->GetMouseButton(b);
    down = down || input->anyGamepadButton();
    const bool pressed = tapped || (down && !held_);
    held_ = down;
    return pressed;
}

void AdService::AfterLateUpdate() {
    if (!showing()) return;
    const float shown = shownSeconds();
    const bool pressed = PressSeen(); // every frame, so a press held from before is known as held
    // Early presses are dropped, not queued: a tap at 2.9 s does nothing, and a key pressed then
    // and kept down does not skip at 3 s either.
    if (shown >= kShownAtMost || (shown >= kSkippableAfter && pressed)) {
        Close();
        return;
    }
    if (hint_) {
        // Rounding up keeps the hint in step with the skip test: 2.1 s shown leaves 0.9 and reads
        // 1, and zero is reached exactly at kSkippableAfter.
        const int left = static_cast<int>(std::ceil(kSkippableAfter - shown));
        hint_->SetText(left > 0 ? "Skip in " + std::to_string(left) : kSkipText);
    }
}

// The members are cleared before Destroy, so OnObjectDestroyed no longer matches this root and a
// second Close returns at once.
void AdService::Close() {
    if (!root_) return;
    GameObject* root = root_;
    root_ = nullptr;
    text_ = hint_ = nullptr;
    runtime_.Destroy(*root);
    releaseUi_ = true; // the UI may still route this frame's press: keep it held until the end
}

void AdService::EndFrame() {
    if (!releaseUi_) return;
    releaseUi_ = false;
    // Checked again here so that the input stays held if a card is up by the end of the frame.
    if (!showing()) HoldUi(false);
}

void AdService::HoldUi(bool hold) {
    if (UiSystem* ui = runtime_.FindSystem<UiSystem>()) ui->SetInputHeld(hold);
}

// Covers a root that goes away without Close. Destroying one of the card's children does not
// count, as only the root is compared.
void AdService::OnObjectDestroyed(GameObject& go) {
    if (&go != root_) return; // destroyed with its scene or by someone else: the card is gone
    root_ = nullptr;
    text_ = hint_ = nullptr;
    releaseUi_ = true;
}

// Forgets the card's objects without destroying them. Clearing the cache drops the service's
// references to the card images.
void AdService::Shutdown() {
    root_ = nullptr;
    text_ = hint_ = nullptr;
    cards_.clear();
}

} // namespace Skerrow
