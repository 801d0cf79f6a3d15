#pragma once
// EnumSelector: a menu widget that steps through a list of option texts. It keeps a current index,
// brings any index it is given into range (wrapping or stopping at the ends), refreshes what shows
// it, and calls its listeners with the new index after every change, also when a step at a stop
// left it unchanged.
//
// It holds the logic only: what shows the option is a callback the menu screen binds to its label,
// so the rules are the same whatever draws them. ColorSelector is its twin over the palette.
#include <functional>
#include <string>
#include <vector>

namespace Skerrow::UI {

/// The range rule both selectors share, for `count` options.
int WrapOrClamp(int index, int count, bool loop);

class EnumSelector {
public:
    using UpdateValue = std::function<void(int)>;

    std::vector<std::string> options;
    /// Shows the current option's text (the widget's label).
    std::function<void(const std::string&)> text;
    bool loop = false;
    int startOption = 0;
    std::vector<UpdateValue> updateVal;
    bool valueAssigned = false;

    /// When the widget is created: shows startOption (as it stands) unless an option was set
    /// already. Listeners are not called.
    void Awake();
    void NextOption();
    void PreviousOption();
    int CurrentOption() const { return _currentOption; }
    /// Brings `value` into range, shows it, calls the listeners.
    void SetCurrentOption(int value);
    void ValueUpdate(int i);
    /// Wraps with loop on (-1 -> N-1, N -> 0), clamps to 0..N-1 with it off; 0 without options.
    int ValidateIndex(int index) const;
    void UpdateText();
    void AddListener(UpdateValue fn) { updateVal.push_back(std::move(fn)); }
    int count() const { return static_cast<int>(options.size()); }

private:
    int _currentOption = 0;
};

} // namespace Skerrow::UI
