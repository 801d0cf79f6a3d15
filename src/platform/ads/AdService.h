#pragma once
// platform/ads/AdService: the advertising service of the engine layer. It is local: it shows the
// game's own "house cards" from its content and nothing else. Nothing goes over the network,
// nothing about the player is recorded or stored.
//
// Offers:
//   - Initialize with the game identifier (seven decimal digits); a bad identifier leaves the
//     service off, with one warning.
//   - Show(placement): puts the placement's card over the whole screen at once and returns; it
//     never waits, so a scene load that follows goes ahead under the card. The card stays up
//     across scene loads until it is skipped, or until it has been up kShownAtMost seconds.
//   - Skipping: from kSkippableAfter seconds on, any new key press, mouse button, touch or game
//     controller button closes it. A press held since before that does not count until it is let
//     go and pressed again. While the card is up, and in the frame it closes, the UI takes no input
//     (the press that skips does not also reach a menu button under the card).
//   - Cards are data: content/ads/<placement>.json, {"text": "...", "title": "...", "image":
//     "file.png", "background": [r, g, b]} (text required; the image is a PNG next to the file).
//     A missing or malformed card file, or an image that cannot be read, logs one warning for that
//     placement and shows nothing; later Shows of it return false quietly.
// Frame: skips are seen in AfterLateUpdate, so the input is the frame's own; times are unscaled,
// so a paused game (time scale 0) still counts the card's seconds.
// Hides: how the card is drawn (a UI tree kept in the persistent scene, drawn over every other
// canvas) and how the card files are read.
// Without a graphics device the card is still laid out and counts its time (tests); the game
// itself decides not to show adverts when it runs headless.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Runtime.h"
#include "platform/math/Math.h"

namespace Skerrow {

class GameObject;
class Label;
class Texture2D;

class AdService : public RuntimeSystem {
public:
    static constexpr float kSkippableAfter = 3.0f; // s before a press may skip the card
    static constexpr float kShownAtMost = 15.0f;   // s after which the card closes by itself
    static constexpr int kSortOrder = 2000;        // over the HUD, menus, loading screen, read-outs

    /// One house card, as its file describes it.
    struct Card {
        std::string text;                 // the line under the artwork
        std::string title;                // over the artwork; may be empty
        std::shared_ptr<Texture2D> image; // null: a text-only card
        ColorRGBA background{0.04f, 0.09f, 0.16f, 1};
    };

    explicit AdService(Runtime& runtime);
    ~AdService() override;
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    /// True for exactly seven decimal digits.
    static bool ValidGameId(std::string_view id);
    /// Reads a card file; nullopt with the reason (naming the file) when it cannot be used.
    static std::optional<Card> LoadCard(const std::string& path, std::string* error);

    /// Turns the service on for this game; false (one warning) for a bad identifier.
    bool Initialize(std::string_view gameId);
    bool initialized() const { return !gameId_.empty(); }
    const std::string& gameId() const { return gameId_; }

    /// Shows the placement's card; false when the service is off or the card cannot be read.
    /// A card already up stays as it is (and true is returned).
    bool Show(std::string_view placement);
    bool showing() const { return root_ != nullptr; }
    /// Seconds the card has been up (0 when none is).
    float shownSeconds() const;
    bool skippable() const { return showing() && shownSeconds() >= kSkippableAfter; }
    /// Takes the card down now.
    void Close();
    /// The line the card shows under its art and the hint in its corner (for tests).
    const Label* textLabel() const { return text_; }
    const Label* hintLabel() const { return hint_; }

    // RuntimeSystem
    void AfterLateUpdate() override;
    void EndFrame() override;
    void OnObjectDestroyed(GameObject& go) override;
    void Shutdown() override;

private:
    const Card* CardFor(std::string_view placement);
    void Build(const Card& card);
    bool PressSeen();
    void HoldUi(bool hold);

    Runtime& runtime_;
    std::string gameId_;
    std::map<std::string, std::optional<Card>, std::less<>> cards_; // nullopt: unusable, warned
    GameObject* root_ = nullptr;
    Label* text_ = nullptr;
    Label* hint_ = nullptr;
    float shownAt_ = 0;
    bool held_ = false;      // something was down last frame
    bool releaseUi_ = false; // the card closed this frame: give the UI its input back at the end
};

} // namespace Skerrow
