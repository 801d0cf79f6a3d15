#include "ui/EnumSelector.h"

#include <algorithm>
#include <cmath>

namespace Skerrow::UI {

int WrapOrClamp(int index, int count, bool loop) {
    if (count <= 0) return 0;
    if (!loop) return std::clamp(index, 0, count - 1);
    // Float modulo, then truncated: the remainder of a negative index is brought up into 0..N-1.
    const float n = static_cast<float>(count);
    float r = std::fmod(static_cast<float>(index), n);
    if (r < 0) r += n;
    return std::min(static_cast<int>(r), count - 1);
}

// ---- EnumSelector ------------------------------------------------------------------------------

void EnumSelector::Awake() {
    if (valueAssigned) return;
    _currentOption = startOption;
    UpdateText();
    valueAssigned = true;
}

void EnumSelector::NextOption() {
    _currentOption = ValidateIndex(_currentOption + 1);
    UpdateText();
    ValueUpdate(_currentOption);
}

void EnumSelector::PreviousOption() {
    _currentOption = ValidateIndex(_currentOption - 1);
    UpdateText();
    ValueUpdate(_currentOption);
}

void EnumSelector::SetCurrentOption(int value) {
    _currentOption = ValidateIndex(value);
    UpdateText();
    ValueUpdate(_currentOption);
    valueAssigned = true;
}

void EnumSelector::ValueUpdate(int i) {
    // Copied: a listener may add another.
    const auto listeners = updateVal;
    for (const auto& fn : listeners)
        if (fn) fn(i);
}

int EnumSelector::ValidateIndex(int index) const {
    return WrapOrClamp(index, count(), loop);
}

void EnumSelector::UpdateText() {
    if (!text) return;
    // startOption is shown as configured, so guard the lookup rather than bend the index.
    const bool inRange = _currentOption >= 0 && _currentOption < count();
    text(inRange ? options[static_cast<size_t>(_currentOption)] : std::string());
}

} // namespace Skerrow::UI
