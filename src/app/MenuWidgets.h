#pragma once
// MenuWidgets: the pieces the menu, pause menu and settings panel are made of, in one look.
// A screen is a canvas with a panel; a panel holds rows (a caption and a control) and buttons.
// A selector row shows its option between "<" and ">" and is one focus stop: left and right step
// it, up and down leave it, so a controller walks the whole menu with the d-pad.
#include <functional>
#include <string>

#include "platform/ui/Ui.h"
#include "ui/ColorSelector.h"
#include "ui/EnumSelector.h"

namespace Skerrow::App::Widgets {

inline constexpr float kRowHeight = 46; // canvas units
inline constexpr float kCaptionWidth = 190;
inline constexpr float kFontSize = 24;

/// The focus stop of a selector row: left / right step the selector, a click or Enter steps it on.
class SelectorControl : public Selectable {
public:
    std::function<void(int)> step; // -1 or +1
    bool OnMove(int dx) override {
        if (step && dx != 0) step(dx < 0 ? -1 : 1);
        return true;
    }
    void OnSubmit() override {
        if (step) step(1);
    }
};

/// A whole-screen canvas object (inactive children hide with it).
GameObject& Screen(Runtime& rt, Scene* scene, const std::string& name, int sortOrder);
/// A rounded, translucent panel anchored in its parent.
GameObject& Panel(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pivot, Vec2 position,
                  Vec2 size, ColorRGBA colour = {0.04f, 0.09f, 0.16f, 0.78f});
Label& Text(GameObject& parent, const std::string& name, const std::string& text, Vec2 position, Vec2 size,
            float fontSize = kFontSize, TextAlign align = TextAlign::Left);
Button& MakeButton(GameObject& parent, const std::string& name, const std::string& text, Vec2 position,
                   Vec2 size, std::function<void()> onClick);

/// Rows are laid out from the top of `panel`, row `row` at y = -(top + row * kRowHeight).
struct RowLayout {
    float top = 20, left = 20, width = 480;
    float Y(int row) const { return -(top + static_cast<float>(row) * kRowHeight); }
};

/// "Caption   <  Option  >". Binds the selector's text to the row's label.
SelectorControl& SelectorRow(GameObject& panel, const RowLayout& layout, int row, const std::string& name,
                             const std::string& caption, UI::EnumSelector& selector);
/// "Caption   [swatch] ====o====" over the palette.
Slider& ColorRow(GameObject& panel, const RowLayout& layout, int row, const std::string& name,
                 const std::string& caption, UI::ColorSelector& selector);
/// "Caption   [ text field ]".
InputField& NameRow(GameObject& panel, const RowLayout& layout, int row, const std::string& caption,
                    int characterLimit);
/// "Caption   ====o==== 80".
Slider& SliderRow(GameObject& panel, const RowLayout& layout, int row, const std::string& name,
                  const std::string& caption, float lo, float hi, Label** valueLabel);

} // namespace Skerrow::App::Widgets
