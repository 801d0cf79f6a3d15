#pragma once
// ColorSelector: a menu widget that steps through the livery palette (ConstantData's 32 colours).
// The same rules as EnumSelector (range, listeners called after every change); what shows the
// index is a callback the menu screen binds to its slider.
#include <functional>
#include <vector>

#include "platform/math/Math.h"

namespace Skerrow::UI {

class ColorSelector {
public:
    using UpdateValue = std::function<void(int)>;

    /// Shows the current palette index (the widget's slider).
    std::function<void(float)> colorSlider;
    ColorRGBA value{0, 0, 0, 0};
    bool loop = false;
    int startOption = 0;
    std::vector<UpdateValue> updateVal;
    bool valueAssigned = false;

    void Awake();
    void NextOption();
    void PreviousOption();
    int CurrentOption() const { return _currentOption; }
    void SetCurrentOption(int value);
    void ValueUpdate(int i);
    /// As EnumSelector's, over the palette (loaded first if it is not yet).
    int ValidateIndex(int index) const;
    void UpdateColor();
    /// The slider moved: the option under its value (truncated toward zero).
    void SetCurrentColor(float sliderValue) { SetCurrentOption(static_cast<int>(sliderValue)); }
    void AddListener(UpdateValue fn) { updateVal.push_back(std::move(fn)); }
    int count() const;

private:
    int _currentOption = 0;
};

} // namespace Skerrow::UI
