/*
 * Keeps an index into the livery palette together with its colour. Steps and direct choices go
 * through ValidateIndex, then UpdateColor, then the listeners, so a listener already finds the new
 * value; Awake shows the start option without calling them.
 */
#include "ui/ColorSelector.h"

#include "race/ConstantData.h"
#include "ui/EnumSelector.h"

namespace Skerrow::UI {

// ---- ColorSelector -----------------------------------------------------------------------------

int ColorSelector::count() const {
    // Generated before the size is read, or the range could be taken from an empty palette.
    ConstantData::GenerateColors();
    return ConstantData::PaletteSize();
}

void ColorSelector::Awake() {
    if (valueAssigned) return;
    _currentOption = startOption;
    UpdateColor();
    valueAssigned = true;
}

void ColorSelector::NextOption() {
    _currentOption = ValidateIndex(_currentOption + 1);
    UpdateColor();
    ValueUpdate(_currentOption);
}

void ColorSelector::PreviousOption() {
    _currentOption = ValidateIndex(_currentOption - 1);
    UpdateColor();
    ValueUpdate(_currentOption);
}

void ColorSelector::SetCurrentOption(int v) {
    _currentOption = ValidateIndex(v);
    UpdateColor();
    ValueUpdate(_currentOption);
    valueAssigned = true;
}

void ColorSelector::ValueUpdate(int i) {
    // A copy, because a listener that adds another would invalidate the loop over updateVal.
    const auto listeners = updateVal;
    for (const auto& fn : listeners)
        if (fn) fn(i);
}

int ColorSelector::ValidateIndex(int index) const {
    return WrapOrClamp(index, count(), loop);
}

void ColorSelector::UpdateColor() {
    // An index outside the palette, possible through startOption, leaves the previous colour.
    if (_currentOption >= 0 && _currentOption < count())
        value = ConstantData::GetPaletteColor(_currentOption);
    if (colorSlider) colorSlider(static_cast<float>(_currentOption));
}

} // namespace Skerrow::UI
