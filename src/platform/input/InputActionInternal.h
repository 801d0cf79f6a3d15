#pragma once
// Internal to platform/input: parsed processors, interactions and composites, and the per-map
// binding state that drives action phases. Not for use outside src/platform/input.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/InputAction.h"
#include "platform/input/InputControlPath.h"

namespace Skerrow::detail {

/// "Name(a=1,b=2)" items of a processor, interaction or composite text.
struct NamedParams {
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;
};
/// Items separated by ',' or ';' outside parentheses. Fails with InputAssetError.
std::vector<NamedParams> ParseNameList(std::string_view text, const char* what);

struct Processor {
    virtual ~Processor() = default;
    virtual InputValue Process(InputValue v, const InputSettings& s) const = 0;
};
using ProcessorList = std::vector<std::shared_ptr<const Processor>>;
ProcessorList MakeProcessors(std::string_view text);

/// What an interaction sees and answers each time its control changes or its timer runs out.
struct InteractionContext {
    enum class Result { None, Started, Performed, PerformedAndStay, Canceled };
    double time = 0;
    float magnitude = 0;
    bool timerExpired = false;
    InputActionPhase phase = InputActionPhase::Waiting; // the interaction's own phase
    const InputSettings* settings = nullptr;
    Result result = Result::None;
    double timeout = -1; // >= 0: run the timer for this many seconds from now

    bool Pressed(float pressPoint) const { return magnitude > 0 && magnitude >= pressPoint; }
    bool Released(float pressPoint) const {
        return magnitude < pressPoint * settings->buttonReleaseThreshold || magnitude <= 0;
    }
};

struct Interaction {
    std::string name;
    InputActionPhase phase = InputActionPhase::Waiting;
    double timeoutAt = -1;
    virtual ~Interaction() = default;
    virtual void Process(InteractionContext& ctx) = 0;
    virtual void Reset() {}
    /// True for interactions that perform on the release of a press (taps): they report the value
    /// the control had while pressed rather than the released value.
    virtual bool ReportsPressValue() const { return false; }
};
using InteractionFactory = std::function<std::unique_ptr<Interaction>()>;
std::vector<InteractionFactory> MakeInteractions(std::string_view text);

struct Composite {
    std::string name;
    std::vector<std::string> parts;
    virtual ~Composite() = default;
    /// `magnitudes` and `values`: per part, of its most actuated control (0 when unbound).
    virtual InputValue Evaluate(const std::vector<float>& magnitudes, const std::vector<float>& values,
                                const InputSettings& s) const = 0;
    int PartIndex(std::string_view part) const;
};
/// From a composite binding's path ("1DAxis(whichSideWins=1)").
std::shared_ptr<const Composite> MakeComposite(std::string_view path);

struct ParsedAction {
    ProcessorList processors;
    std::vector<InteractionFactory> interactions;
};

struct ParsedBinding {
    int action = -1;                      // index in the map, -1: unassigned
    std::optional<InputControlPath> path; // plain bindings and parts
    std::shared_ptr<const Composite> composite;
    int composite_of = -1; // parts: index of the composite binding
    int part = -1;         // parts: index in the composite's part list
    ProcessorList processors;
    std::vector<InteractionFactory> interactions;
};

/// One thing an action follows: a bound control, or a composite with its part controls.
struct Source {
    struct PartControl {
        int part;
        int binding;
        InputControl* control;
    };
    int action = -1;
    int binding = -1;
    InputControl* control = nullptr; // plain
    std::vector<PartControl> parts;  // composite
    std::vector<std::unique_ptr<Interaction>> interactions;
    InputValue value;
    float magnitude = 0;
    InputValue lastActuated; // the value when the magnitude was last above 0
    InputControl* lastControl = nullptr;
};

struct MapState {
    InputActionMap* map = nullptr;
    InputSystem* system = nullptr; // set while registered with a system
    std::vector<ParsedAction> actions;
    std::vector<ParsedBinding> bindings;
    std::vector<Source> sources;
    std::vector<std::vector<int>> actionSources; // per action
    int generation = 0;                          // bumped by every rebinding

    /// Rebuilds the sources from the system's devices, keeping the state of sources that stay.
    void Resolve();
    /// A bound control changed; `changed` are indices into `sources` with the control that did.
    void ProcessChanges(const std::vector<std::pair<int, InputControl*>>& changed);
    /// Runs interaction timers that have run out by `now`.
    void RunTimers(double now);
    void EnableAction(InputAction& a);
    void DisableAction(InputAction& a);

private:
    void Evaluate(Source& s);
    void RunDefault(InputAction& a, int changedSource);
    void RunInteraction(InputAction& a, int sourceIndex, int interactionIndex, bool timerExpired);
    void Apply(InputAction& a, int sourceIndex, int interactionIndex, InteractionContext::Result r);
    void ResetInteractions(Source& s);
    void Fire(InputAction& a, InputAction::Notification& n, const std::string& interaction);
    void Cancel(InputAction& a, const std::string& interaction);
    bool Alive(const InputAction& a, int gen) const { return a.enabled() && gen == generation; }
    const InputSettings& settings() const;
    double now() const;
};

} // namespace Skerrow::detail
