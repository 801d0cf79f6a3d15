// The action layer: processors, interactions, composites, and the per-map state machine.
//
// [SECTION] name lists and parameters
// [SECTION] processors
// [SECTION] interactions
// [SECTION] composites
// [SECTION] bindings and control schemes
// [SECTION] actions, maps, assets
// [SECTION] map state: binding resolution and action phases
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/input/InputActionInternal.h"
#include "platform/input/InputSystem.h"

namespace Skerrow {
namespace detail {

// ---- [SECTION] name lists and parameters -----------------------------------------------------

namespace {

// Narrows the view at both ends without copying, so the result is valid only as long as the text
// it was cut from. The casts matter: std::isspace has undefined behaviour for a negative char,
// which bytes above 127 can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Splits one item such as "Clamp(min=0, max=1)" into the name "Clamp" and the pairs min/0 and
// max/1, in the order written. Values stay text here; Params converts them later. The whole list
// comes along as text just so that an error can quote it, and what names the kind of list.
NamedParams ParseItem(std::string_view text, std::string_view item, const char* what) {
    auto fail = [&](const std::string& why) -> InputAssetError {
        return InputAssetError(std::string(what) + " \"" + std::string(text) + "\": " + why);
    };
    NamedParams np;
    const size_t open = item.find('(');
    // Without a parenthesis open is npos, so substr takes the whole item and the name alone is the
    // result.
    const std::string_view name = Trim(item.substr(0, open));
    if (name.empty()) throw fail("missing name");
    for (char c : name)
        if (!IsNameChar(c)) throw fail("bad name \"" + std::string(name) + "\"");
    np.name = std::string(name);
    if (open == std::string_view::npos) return np;
    // The last ')' closes the list, so a parenthesis inside a value stays part of that value.
    // Anything but white space behind it is an error.
    const size_t close = item.rfind(')');
    if (close == std::string_view::npos || close < open) throw fail("missing ')'");
    if (!Trim(item.substr(close + 1)).empty()) throw fail("text after ')'");
    std::string_view params = item.substr(open + 1, close - open - 1);
    while (!Trim(params).empty()) {
        const size_t comma = params.find(',');
        const std::string_view p = Trim(params.substr(0, comma));
        params = comma == std::string_view::npos ? std::string_view{} : params.substr(comma + 1);
        // An empty slot between commas is skipped, so "Scale(factor=2,)" reads the same as
        // "Scale(factor=2)".
        if (p.empty()) continue;
        const size_t eq = p.find('=');
        if (eq == std::string_view::npos)
            throw fail("parameter \"" + std::string(p) + "\" of " + np.name + " has no '='");
        const std::string_view key = Trim(p.substr(0, eq));
        const std::string_view value = Trim(p.substr(eq + 1));
        if (key.empty() || value.empty()) throw fail("parameter \"" + std::string(p) + "\" is incomplete");
        np.params.emplace_back(std::string(key), std::string(value));
    }
    return np;
}

/// Reads the parameters of one item and complains about the ones nobody asked for.
class Params {
public:
    // Keeps a reference to np, so the NamedParams must outlive this object. used_ runs parallel to
    // np.params and starts all false.
    Params(const NamedParams& np, const char* what) : np_(np), what_(what), used_(np.params.size(), false) {}

    // Gives the fallback when the key is absent. The fallback is not checked, which is what lets
    // Clamp pass an infinity for an open side, while a written value must be finite.
    float Float(const char* key, float fallback) {
        const std::string* v = Find(key);
        if (!v) return fallback;
        float out = 0;
        const auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
        // from_chars stops at the first character it cannot use, so comparing ptr with the end
        // rejects trailing text such as "0.5x". A number too large for a float gets past this test
        // on purpose and is reported as out of range below.
        if (ptr != v->data() + v->size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
            throw Error("parameter \"" + std::string(key) + "\" is not a number: \"" + *v + "\"");
        // NaN and infinities would flow into every value the action reports.
        if (ec == std::errc::result_out_of_range || !std::isfinite(out))
            throw Error("parameter \"" + std::string(key) + "\" is out of range: \"" + *v + "\"");
        return out;
    }
    // Reads through Float, so "2.0" is accepted as 2 while "1.5" is refused. The fallbacks used in
    // this code are 0 and 2, so the range error arises just for a written value and Find has
    // something to return there.
    int Int(const char* key, int fallback) {
        const float f = Float(key, static_cast<float>(fallback));
        if (f != std::floor(f)) throw Error("parameter \"" + std::string(key) + "\" must be a whole number");
        // Checked before the conversion, which is undefined for a value an int cannot hold.
        if (f < -2147483648.0f || f >= 2147483648.0f)
            throw Error("parameter \"" + std::string(key) + "\" is out of range: \"" + *Find(key) + "\"");
        return static_cast<int>(f);
    }
    bool Bool(const char* key, bool fallback) {
        const std::string* v = Find(key);
        if (!v) return fallback;
        if (NamesEqual(*v, "true") || *v == "1") return true;
        if (NamesEqual(*v, "false") || *v == "0") return false;
        throw Error("parameter \"" + std::string(key) + "\" must be true or false");
    }
    // Must come after every getter has run, since a parameter counts as known once a getter has
    // asked for it. A key written twice also ends here: Find marks the first match and stops, so
    // the second copy remains unused and is reported.
    void Done() const {
        for (size_t i = 0; i < used_.size(); ++i)
            if (!used_[i]) throw Error("unknown parameter \"" + np_.params[i].first + "\"");
    }
    InputAssetError Error(const std::string& why) const {
        return InputAssetError(std::string(what_) + " \"" + np_.name + "\": " + why);
    }

private:
    const std::string* Find(const char* key) {
        for (size_t i = 0; i < np_.params.size(); ++i)
            if (NamesEqual(np_.params[i].first, key)) {
                // Marking happens on lookup rather than on successful conversion, so Done
                // complains about names and the getters complain about values.
                used_[i] = true;
                return &np_.params[i].second;
            }
        return nullptr;
    }
    const NamedParams& np_;
    const char* what_;
    std::vector<bool> used_;
};

} // namespace

// Splits a list at ',' or ';', but only outside parentheses, so the comma in
// "Clamp(min=0,max=1),Invert" that separates parameters does not end the item. The result has two
// entries, in the order of the text. Empty items are dropped and an empty text gives an empty
// list.
std::vector<NamedParams> ParseNameList(std::string_view text, const char* what) {
    std::vector<NamedParams> out;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // One step past the end acts as a final comma, which flushes the last item without a copy
        // of that code after the loop. With a parenthesis still open, depth is above 0, nothing is
        // flushed, and the check after the loop throws.
        const char c = i < text.size() ? text[i] : ',';
        if (c == '(') ++depth;
        if (c == ')' && --depth < 0)
            throw InputAssetError(std::string(what) + " \"" + std::string(text) + "\": unbalanced ')'");
        if ((c == ',' || c == ';') && depth == 0) {
            const std::string_view item = Trim(text.substr(start, i - start));
            if (!item.empty()) out.push_back(ParseItem(text, item, what));
            start = i + 1;
        }
    }
    if (depth != 0) throw InputAssetError(std::string(what) + " \"" + std::string(text) + "\": missing ')'");
    return out;
}

// ---- [SECTION] processors --------------------------------------------------------------------

namespace {

// Applies f to x and y separately for a 2D value. Anything else is read as a float, so the result
// is then a one-dimensional value.
template <class F>
InputValue PerComponent(InputValue v, F&& f) {
    if (v.dims == 2) return InputValue(Vec2(f(v.v.x), f(v.v.y)));
    return InputValue(f(v.AsFloat()));
}

// Works on the absolute value and puts the sign back. Between the limits the output runs from 0 to
// 1 without a jump: with min 0.2 and max 1.0, x = -0.6 gives -(0.6 - 0.2) / 0.8 = -0.5.
float Deadzone(float x, float min, float max) {
    const float a = std::abs(x);
    if (a < min) return 0;
    if (a > max) return x < 0 ? -1.0f : 1.0f;
    return (x < 0 ? -1.0f : 1.0f) * (a - min) / (max - min);
}

// Treats the two axes of a 2D value independently, unlike StickDeadzone. The settings are
// consulted on each call, so changed defaults take effect without parsing the processor again.
struct AxisDeadzone final : Processor {
    float min, max; // 0: the settings' default
    InputValue Process(InputValue v, const InputSettings& s) const override {
        const float lo = min != 0 ? min : s.defaultDeadzoneMin;
        const float hi = max != 0 ? max : s.defaultDeadzoneMax;
        return PerComponent(v, [&](float x) { return Deadzone(x, lo, hi); });
    }
};

struct StickDeadzone final : Processor {
    float min, max;
    InputValue Process(InputValue v, const InputSettings& s) const override {
        const float lo = min != 0 ? min : s.defaultDeadzoneMin;
        const float hi = max != 0 ? max : s.defaultDeadzoneMax;
        if (v.dims != 2) return InputValue(Deadzone(v.AsFloat(), lo, hi));
        const float m = v.v.Length();
        // Guards the division by m below for a stick at rest.
        if (m <= 0) return v;
        return InputValue(v.v * (Deadzone(m, lo, hi) / m));
    }
};

struct Clamp final : Processor {
    float min, max;
    InputValue Process(InputValue v, const InputSettings&) const override {
        return PerComponent(v, [&](float x) { return std::clamp(x, min, max); });
    }
};

// Negates the value. The x and y switches apply to 2D values; a one-dimensional value is negated
// whatever they say. "Invert" leaves both on, and "InvertVector2" can turn either off.
struct Invert final : Processor {
    bool x = true, y = true;
    InputValue Process(InputValue v, const InputSettings&) const override {
        if (v.dims == 2) return InputValue(Vec2(x ? -v.v.x : v.v.x, y ? -v.v.y : v.v.y));
        return InputValue(-v.AsFloat());
    }
};

struct Normalize final : Processor {
    float min, max, zero;
    InputValue Process(InputValue v, const InputSettings&) const override {
        return PerComponent(v, [&](float x) {
            // An empty range would divide by zero, so the value passes unchanged. That is also
            // what "Normalize" without parameters does, since both limits then default to 0.
            if (max == min) return x;
            // With zero at or outside the limits the range maps to 0..1: min 0, max 10 turns 5
            // into 0.5. With zero inside, each side has its own scale: min 0, zero 0.25, max 1
            // turns 0.125 into -0.5 and 0.625 into 0.5. Input beyond the limits is not clamped.
            if (zero <= min || zero >= max) return (x - min) / (max - min);
            // Around a zero point inside the range: min -> -1, zero -> 0, max -> 1.
            return x >= zero ? (x - zero) / (max - zero) : (x - zero) / (zero - min);
        });
    }
};

// Reduces a 2D value to its direction and a one-dimensional value to its sign: 1, -1 or 0.
struct NormalizeVector2 final : Processor {
    InputValue Process(InputValue v, const InputSettings&) const override {
        if (v.dims != 2) return InputValue(v.AsFloat() > 0 ? 1.0f : (v.AsFloat() < 0 ? -1.0f : 0.0f));
        return InputValue(v.v.Normalized());
    }
};

struct Scale final : Processor {
    float x = 1, y = 1;
    InputValue Process(InputValue v, const InputSettings&) const override {
        if (v.dims == 2) return InputValue(Vec2(v.v.x * x, v.v.y * y));
        return InputValue(v.AsFloat() * x);
    }
};

// Turns a parsed name and its parameters into an immutable processor. Each branch reads the
// parameters it knows, which marks them as used, and Done at the end rejects the rest. A new
// processor therefore has to read its parameters before that call.
std::shared_ptr<const Processor> MakeProcessor(const NamedParams& np) {
    Params p(np, "processor");
    std::shared_ptr<const Processor> out;
    const std::string& n = np.name;
    if (NamesEqual(n, "AxisDeadzone") || NamesEqual(n, "StickDeadzone")) {
        const float min = p.Float("min", 0), max = p.Float("max", 0);
        // A max of 0 passes because it stands for the settings' default; min is compared with max
        // only when max was given.
        if (min < 0 || max < 0 || (max != 0 && min >= max))
            throw p.Error("needs 0 <= min < max (min " + std::to_string(min) + ", max " +
                          std::to_string(max) + ")");
        if (NamesEqual(n, "AxisDeadzone")) {
            auto d = std::make_shared<AxisDeadzone>();
            d->min = min;
            d->max = max;
            out = d;
        } else {
            auto d = std::make_shared<StickDeadzone>();
            d->min = min;
            d->max = max;
            out = d;
        }
    } else if (NamesEqual(n, "Clamp")) {
        auto c = std::make_shared<Clamp>();
        // A side left out is not bounded.
        c->min = p.Float("min", -std::numeric_limits<float>::infinity());
        c->max = p.Float("max", std::numeric_limits<float>::infinity());
        // std::clamp has undefined behaviour when its lower bound exceeds the upper one, so that
        // pair must be refused here and not at processing time.
        if (c->min > c->max) throw p.Error("min is above max");
        out = c;
    } else if (NamesEqual(n, "Invert")) {
        out = std::make_shared<Invert>();
    } else if (NamesEqual(n, "InvertVector2")) {
        auto i = std::make_shared<Invert>();
        i->x = p.Bool("invertX", true);
        i->y = p.Bool("invertY", true);
        out = i;
    } else if (NamesEqual(n, "Normalize")) {
        auto z = std::make_shared<Normalize>();
        z->min = p.Float("min", 0);
        z->max = p.Float("max", 0);
        z->zero = p.Float("zero", 0);
        out = z;
    } else if (NamesEqual(n, "NormalizeVector2")) {
        out = std::make_shared<NormalizeVector2>();
    } else if (NamesEqual(n, "Scale")) {
        auto s = std::make_shared<Scale>();
        s->x = p.Float("factor", 1);
        out = s;
    } else if (NamesEqual(n, "ScaleVector2")) {
        auto s = std::make_shared<Scale>();
        s->x = p.Float("x", 1);
        s->y = p.Float("y", 1);
        out = s;
    } else {
        throw InputAssetError("unknown processor \"" + n + "\"");
    }
    p.Done();
    return out;
}

} // namespace

// Keeps the order of the text, which is the order MapState::Evaluate applies them in:
// "Scale(factor=2),Clamp(max=1)" turns 0.75 into 1.5 and then 1, while the reverse order would
// give 1.5.
ProcessorList MakeProcessors(std::string_view text) {
    ProcessorList out;
    for (const NamedParams& np : ParseNameList(text, "processors"))
        out.push_back(MakeProcessor(np));
    return out;
}

// ---- [SECTION] interactions ------------------------------------------------------------------

namespace {

using R = InteractionContext::Result;
using Phase = InputActionPhase;

// A press point of 0 means that none was given, so the settings' default applies.
float PressPointOr(float p, const InteractionContext& c) {
    return p > 0 ? p : c.settings->defaultButtonPressPoint;
}

// Performs on press, on release, or on both, depending on behavior. The phase tested here is this
// interaction's own phase, not the action's; Process only proposes a result, and MapState::Apply
// updates the phase and raises the callbacks.
struct Press final : Interaction {
    float pressPoint = 0;
    int behavior = 0; // 0 press only, 1 release only, 2 press and release
    // On a release-only press the control may be back at 0 when the action performs, so Apply
    // reports the last actuated value instead. With behavior 2 the release reports the present
    // value, which lets a handler tell it from the press.
    bool ReportsPressValue() const override { return behavior == 1; }
    void Process(InteractionContext& c) override {
        const float pp = PressPointOr(pressPoint, c);
        switch (behavior) {
        // A light touch below the press point starts the interaction, and going back to 0 from
        // there cancels it. Crossing the press point performs and stays performed until the
        // release, which ends it with a cancel.
        case 0:
            if (c.phase == Phase::Waiting || c.phase == Phase::Started) {
                if (c.Pressed(pp))
                    c.result = R::PerformedAndStay;
                else if (c.phase == Phase::Waiting && c.magnitude > 0)
                    c.result = R::Started;
                else if (c.phase == Phase::Started && c.magnitude <= 0)
                    c.result = R::Canceled;
            } else if (c.phase == Phase::Performed && c.Released(pp)) {
                c.result = R::Canceled;
            }
            break;
        // Nothing is performed at the press itself; it only moves to Started. The release then
        // gives Performed without staying, so Apply returns the action to Waiting.
        case 1:
            if (c.phase == Phase::Waiting && c.Pressed(pp))
                c.result = R::Started;
            else if (c.phase == Phase::Started && c.Released(pp))
                c.result = R::Performed;
            break;
        // Performs twice: at the press, staying in Performed, and again at the release. The second
        // result is Performed and not Canceled, so the action goes back to Waiting without a
        // canceled callback.
        default:
            if (c.phase == Phase::Waiting && c.Pressed(pp))
                c.result = R::PerformedAndStay;
            else if (c.phase == Phase::Performed && c.Released(pp))
                c.result = R::Performed;
            break;
        }
    }
};

// Performs when the control is released before the timer runs out. The timeout set at the press
// becomes a deadline in RunInteraction, and RunTimers calls Process again with timerExpired set if
// that deadline passes first, which cancels the tap.
struct Tap final : Interaction {
    float duration = 0, pressPoint = 0;
    bool ReportsPressValue() const override { return true; }
    void Process(InteractionContext& c) override {
        const float pp = PressPointOr(pressPoint, c);
        if (c.timerExpired) {
            c.result = R::Canceled;
        } else if (c.phase == Phase::Waiting && c.Pressed(pp)) {
            c.result = R::Started;
            c.timeout = duration > 0 ? duration : c.settings->defaultTapTime;
        } else if (c.phase == Phase::Started && c.Released(pp)) {
            c.result = R::Performed;
        }
    }
};

// The opposite of Tap: the press has to last at least the duration. It needs no timer, because the
// time is judged at the release.
struct SlowTap final : Interaction {
    float duration = 0, pressPoint = 0;
    bool ReportsPressValue() const override { return true; }
    double start = 0;
    void Process(InteractionContext& c) override {
        const float pp = PressPointOr(pressPoint, c);
        const float d = duration > 0 ? duration : c.settings->defaultSlowTapTime;
        if (c.phase == Phase::Waiting && c.Pressed(pp)) {
            start = c.time;
            c.result = R::Started;
        } else if (c.phase == Phase::Started && c.Released(pp)) {
            // The small allowance absorbs rounding of the float input clock. With a duration of
            // 0.5, a press held for 0.49995 seconds still counts, because it is not below 0.4999.
            c.result = c.time - start >= d - 1e-4 ? R::Performed : R::Canceled;
        }
    }
};

// Performs while the control is still down, as soon as the timer expires, and stays performed
// until the release. A release cancels in either phase: before the deadline the hold has failed,
// after it the hold has ended.
struct Hold final : Interaction {
    float duration = 0, pressPoint = 0;
    void Process(InteractionContext& c) override {
        const float pp = PressPointOr(pressPoint, c);
        if (c.timerExpired) {
            if (c.phase == Phase::Started) c.result = R::PerformedAndStay;
        } else if (c.phase == Phase::Waiting && c.Pressed(pp)) {
            c.result = R::Started;
            c.timeout = duration > 0 ? duration : c.settings->defaultHoldTime;
        } else if ((c.phase == Phase::Started || c.phase == Phase::Performed) && c.Released(pp)) {
            c.result = R::Canceled;
        }
    }
};

/// Counts press-release pairs: each press must be let go within tapTime, and the next press
/// must come within tapDelay of the last release.
struct MultiTap final : Interaction {
    float tapTime = 0, tapDelay = 0, pressPoint = 0;
    int tapCount = 2;
    // Names the event being waited for. The interaction's phase stays Started through the middle
    // of a sequence, so it cannot tell a pending release from a pending next press.
    enum class Wait { FirstPress, Release, NextPress } wait = Wait::FirstPress;
    int taps = 0;
    double tapStart = 0, lastRelease = 0;
    bool ReportsPressValue() const override { return true; }

    // Called when an attempt ends, performed or canceled. Process leaves wait and taps as they are
    // in those cases and depends on Apply to call this; without it a new attempt would continue
    // the old count.
    void Reset() override {
        wait = Wait::FirstPress;
        taps = 0;
    }
    // With tapTime 0.2, tapDelay 0.5 and two taps: a press at 0 sets the deadline 0.2, the release
    // at 0.1 counts one tap and sets 0.6, the press at 0.4 must be released by 0.6, and the
    // release at 0.5 counts the second tap and performs. Each new timeout replaces the previous
    // deadline.
    void Process(InteractionContext& c) override {
        const float pp = PressPointOr(pressPoint, c);
        const double time = tapTime > 0 ? tapTime : c.settings->defaultTapTime;
        const double delay = tapDelay > 0 ? tapDelay : c.settings->multiTapDelayTime;
        constexpr double eps = 1e-4; // the input clock is a float
        if (c.timerExpired) {
            c.result = R::Canceled;
            return;
        }
        switch (wait) {
        case Wait::FirstPress:
            if (c.Pressed(pp)) {
                wait = Wait::Release;
                tapStart = c.time;
                c.result = R::Started;
                c.timeout = time;
            }
            break;
        case Wait::Release:
            if (c.Released(pp)) {
                // The time is compared here as well as by the timer, so a late release that is
                // processed before its timer has run still cancels. NextPress does the same for a
                // late press.
                if (c.time - tapStart > time + eps) {
                    c.result = R::Canceled;
                } else if (++taps >= tapCount) {
                    c.result = R::Performed;
                } else {
                    wait = Wait::NextPress;
                    lastRelease = c.time;
                    c.timeout = delay;
                }
            }
            break;
        case Wait::NextPress:
            if (c.Pressed(pp)) {
                if (c.time - lastRelease > delay + eps) {
                    // The late press cancels the old sequence and is not taken as the first press
                    // of a new one.
                    c.result = R::Canceled;
                } else {
                    wait = Wait::Release;
                    tapStart = c.time;
                    c.timeout = time;
                }
            }
            break;
        }
    }
};

// Parses and checks the parameters once and returns a factory that makes fresh objects.
// Interactions carry state such as phase, deadline and tap count, so each source needs its own
// instance, whereas processors are shared.
InteractionFactory MakeInteraction(const NamedParams& np) {
    Params p(np, "interaction");
    InteractionFactory f;
    const std::string& n = np.name;
    // Despite its name it lets 0 through, since 0 stands for the settings' default. Only negative
    // values are refused.
    auto positive = [&](const char* key, float v) {
        if (v < 0) throw p.Error("parameter \"" + std::string(key) + "\" must not be negative");
        return v;
    };
    if (NamesEqual(n, "Press")) {
        const float pp = positive("pressPoint", p.Float("pressPoint", 0));
        const int behavior = p.Int("behavior", 0);
        if (behavior < 0 || behavior > 2) throw p.Error("behavior must be 0, 1 or 2");
        // Captures by value, because the factory outlives both p and np.
        f = [pp, behavior] {
            auto i = std::make_unique<Press>();
            i->pressPoint = pp;
            i->behavior = behavior;
            return std::unique_ptr<Interaction>(std::move(i));
        };
    } else if (NamesEqual(n, "Tap") || NamesEqual(n, "SlowTap") || NamesEqual(n, "Hold")) {
        const float d = positive("duration", p.Float("duration", 0));
        const float pp = positive("pressPoint", p.Float("pressPoint", 0));
        if (NamesEqual(n, "Tap"))
            f = [d, pp] {
                auto i = std::make_unique<Tap>();
                i->duration = d;
                i->pressPoint = pp;
                return std::unique_ptr<Interaction>(std::move(i));
            };
        else if (NamesEqual(n, "SlowTap"))
            f = [d, pp] {
                auto i = std::make_unique<SlowTap>();
                i->duration = d;
                i->pressPoint = pp;
                return std::unique_ptr<Interaction>(std::move(i));
            };
        else
            f = [d, pp] {
                auto i = std::make_unique<Hold>();
                i->duration = d;
                i->pressPoint = pp;
                return std::unique_ptr<Interaction>(std::move(i));
            };
    } else if (NamesEqual(n, "MultiTap")) {
        const float tapTime = positive("tapTime", p.Float("tapTime", 0));
        const float tapDelay = positive("tapDelay", p.Float("tapDelay", 0));
        const float pp = positive("pressPoint", p.Float("pressPoint", 0));
        const int count = p.Int("tapCount", 2);
        if (count < 1) throw p.Error("tapCount must be at least 1");
        f = [=] {
            auto i = std::make_unique<MultiTap>();
            i->tapTime = tapTime;
            i->tapDelay = tapDelay;
            i->pressPoint = pp;
            i->tapCount = count;
            return std::unique_ptr<Interaction>(std::move(i));
        };
    } else {
        throw InputAssetError("unknown interaction \"" + n + "\"");
    }
    p.Done();
    // Canonical names, whatever case the text used.
    static const char* const names[] = {"Press", "Tap", "SlowTap", "Hold", "MultiTap"};
    std::string canonical = n;
    for (const char* c : names)
        if (NamesEqual(c, n)) canonical = c;
    // Wraps the chosen factory to set the name on every instance. That name is what callbacks
    // receive as CallbackContext::interaction, so "holdD" is never guessed at: "HOLD" in the text
    // arrives as "Hold".
    return [f, canonical] {
        auto i = f();
        i->name = canonical;
        return i;
    };
}

} // namespace

std::vector<InteractionFactory> MakeInteractions(std::string_view text) {
    std::vector<InteractionFactory> out;
    for (const NamedParams& np : ParseNameList(text, "interactions"))
        out.push_back(MakeInteraction(np));
    return out;
}

// ---- [SECTION] composites --------------------------------------------------------------------

int Composite::PartIndex(std::string_view part) const {
    for (size_t i = 0; i < parts.size(); ++i)
        if (NamesEqual(parts[i], part)) return static_cast<int>(i);
    return -1;
}

namespace {

// Combines two controls into one axis, with m[0] the negative and m[1] the positive part. Each
// side runs from the midpoint of the range to its own end.
struct AxisComposite final : Composite {
    float minValue = -1, maxValue = 1;
    int whichSideWins = 0; // 0 neither, 1 positive, 2 negative
    InputValue Evaluate(const std::vector<float>& m, const std::vector<float>&,
                        const InputSettings&) const override {
        float neg = m[0], pos = m[1];
        const float mid = (minValue + maxValue) / 2;
        // With both sides held, whichSideWins silences the loser, and 0 yields the midpoint as if
        // neither were held.
        if (neg > 0 && pos > 0) {
            if (whichSideWins == 1)
                neg = 0;
            else if (whichSideWins == 2)
                pos = 0;
            else
                return InputValue(mid);
        }
        // Capping the magnitude at 1 keeps the result inside the range. With minValue 0 and
        // maxValue 10 the midpoint is 5, and a positive part at 0.5 gives 5 + 5 * 0.5 = 7.5.
        if (neg > 0) return InputValue(mid - (mid - minValue) * std::min(neg, 1.0f));
        if (pos > 0) return InputValue(mid + (maxValue - mid) * std::min(pos, 1.0f));
        return InputValue(mid);
    }
};

// Builds a vector from four directions; opposite directions held equally cancel out. The digital
// modes turn each part into 0 or 1 at the default press point, while analog passes the magnitudes
// as they are.
struct VectorComposite final : Composite {
    int mode = 0; // 0 digital normalised, 1 digital, 2 analog
    InputValue Evaluate(const std::vector<float>& m, const std::vector<float>&,
                        const InputSettings& s) const override {
        auto part = [&](int i) {
            if (mode == 2) return m[static_cast<size_t>(i)];
            return m[static_cast<size_t>(i)] >= s.defaultButtonPressPoint ? 1.0f : 0.0f;
        };
        // Parts are ordered up, down, left, right, so x is right minus left and y is up minus
        // down. Up and right together give (1, 1), which mode 0 shortens to about (0.71, 0.71) so
        // that diagonals are no longer than straight directions.
        Vec2 v(part(3) - part(2), part(0) - part(1));
        if (mode == 0) v = v.Normalized();
        return InputValue(v);
    }
};

// The last part is the button and all parts before it are modifiers, so one loop serves both the
// one- and the two-modifier form. The result is 0 until each modifier reaches the default press
// point.
struct ModifierComposite final : Composite {
    InputValue Evaluate(const std::vector<float>& m, const std::vector<float>& values,
                        const InputSettings& s) const override {
        for (size_t i = 0; i + 1 < m.size(); ++i)
            if (m[i] < s.defaultButtonPressPoint) return InputValue(0.0f);
        // Takes the processed value and not the magnitude, so a negative reading of the button
        // part keeps its sign.
        return InputValue(values.back());
    }
};

} // namespace

// Reads a composite from the path text of its binding, for example "2DVector(mode=2)". The text
// must hold exactly one item. The composite returned is const and holds no input state, since
// Evaluate receives everything through its arguments.
std::shared_ptr<const Composite> MakeComposite(std::string_view path) {
    const auto items = ParseNameList(path, "composite");
    if (items.size() != 1)
        throw InputAssetError("composite \"" + std::string(path) + "\": expected one composite name");
    const NamedParams& np = items.front();
    Params p(np, "composite");
    std::shared_ptr<Composite> out;
    const std::string& n = np.name;
    if (NamesEqual(n, "1DAxis") || NamesEqual(n, "Axis")) {
        auto c = std::make_shared<AxisComposite>();
        c->parts = {"negative", "positive"};
        c->minValue = p.Float("minValue", -1);
        c->maxValue = p.Float("maxValue", 1);
        c->whichSideWins = p.Int("whichSideWins", 0);
        if (c->whichSideWins < 0 || c->whichSideWins > 2) throw p.Error("whichSideWins must be 0, 1 or 2");
        out = c;
    } else if (NamesEqual(n, "2DVector") || NamesEqual(n, "Dpad")) {
        auto c = std::make_shared<VectorComposite>();
        c->parts = {"up", "down", "left", "right"};
        c->mode = p.Int("mode", 0);
        if (c->mode < 0 || c->mode > 2) throw p.Error("mode must be 0, 1 or 2");
        out = c;
    } else if (NamesEqual(n, "ButtonWithOneModifier") || NamesEqual(n, "OneModifier")) {
        auto c = std::make_shared<ModifierComposite>();
        c->parts = {"modifier", "button"};
        // Accepted for compatibility; a modifier counts whenever it is held with the button.
        p.Bool("overrideModifiersNeedToBePressedFirst", false);
        out = c;
    } else if (NamesEqual(n, "ButtonWithTwoModifiers") || NamesEqual(n, "TwoModifiers")) {
        auto c = std::make_shared<ModifierComposite>();
        c->parts = {"modifier1", "modifier2", "button"};
        p.Bool("overrideModifiersNeedToBePressedFirst", false);
        out = c;
    } else {
        throw InputAssetError("unknown composite \"" + n + "\"");
    }
    p.Done();
    out->name = n;
    return out;
}

} // namespace detail

// ---- [SECTION] bindings and control schemes --------------------------------------------------

std::vector<std::string> InputBinding::GroupList() const {
    std::vector<std::string> out;
    std::string_view rest = groups;
    while (!rest.empty()) {
        const size_t semi = rest.find(';');
        const std::string_view g = rest.substr(0, semi);
        if (!g.empty()) out.emplace_back(g);
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    }
    return out;
}

bool InputBinding::InGroup(std::string_view group) const {
    for (const auto& g : GroupList())
        if (NamesEqual(g, group)) return true;
    return false;
}

InputBinding InputBinding::MaskByGroup(std::string group) {
    InputBinding b;
    b.groups = std::move(group);
    return b;
}

// An empty field in the mask places no restriction, so an empty mask matches every binding. A mask
// with several groups needs one of them to be shared. A binding without groups fails a group mask.
// Paths are compared as text, not by the controls they resolve to.
bool InputBinding::Matches(const InputBinding& mask) const {
    if (!mask.path.empty() && !NamesEqual(mask.path, path)) return false;
    const auto groupsOfMask = mask.GroupList();
    if (groupsOfMask.empty()) return true;
    for (const auto& g : groupsOfMask)
        if (InGroup(g)) return true;
    return false;
}

// A path of one component describes a device and is tested against it directly; a longer path is
// met when it finds at least one control on the device. A path that does not parse counts as not
// matching, and the search goes on.
bool InputControlScheme::SupportsDevice(const InputDevice& device) const {
    for (const auto& r : deviceRequirements) {
        try {
            const auto path = InputControlPath::Parse(r.controlPath);
            if (path.components().size() == 1 ? path.MatchesDevice(device)
                                              : !path.Match(const_cast<InputDevice&>(device)).empty())
                return true;
        } catch (const std::invalid_argument&) {
        }
    }
    return false;
}

// Checks the requirements in order, where isOR ties a requirement to the one before it. For A
// followed by "or B" with just B present: A is unmet but is excused because the next one is an
// alternative, then B is met. With neither present B inherits false from A and the check fails.
bool InputControlScheme::IsSatisfiedBy(const std::vector<InputDevice*>& devices) const {
    bool previous = true;
    for (size_t i = 0; i < deviceRequirements.size(); ++i) {
        const auto& r = deviceRequirements[i];
        bool met = false;
        try {
            const auto path = InputControlPath::Parse(r.controlPath);
            for (InputDevice* d : devices)
                met |= path.components().size() == 1 ? path.MatchesDevice(*d) : !path.Match(*d).empty();
        } catch (const std::invalid_argument&) {
        }
        // Defers the verdict on an unmet requirement while an alternative follows; the last one of
        // the chain decides, using the result carried in previous.
        const bool nextIsOr = i + 1 < deviceRequirements.size() && deviceRequirements[i + 1].isOR;
        if (r.isOR) met = met || previous;
        if (!met && !r.isOptional && !nextIsOr) return false;
        previous = met;
    }
    return true;
}

// ---- [SECTION] actions, maps, assets ---------------------------------------------------------

InputAction::InputAction(std::string name, InputActionType type, std::string id,
                         std::string expectedControlType, std::string processors, std::string interactions,
                         bool initialStateCheck)
    : name_(std::move(name)), id_(std::move(id)), expectedControlType_(std::move(expectedControlType)),
      processors_(std::move(processors)), interactions_(std::move(interactions)), type_(type),
      initialStateCheck_(initialStateCheck) {}

InputAction::~InputAction() = default;

// Gives "map/action", the form that InputActionAsset::FindAction accepts.
std::string InputAction::ToString() const {
    return map_ ? map_->name() + "/" + name_ : name_;
}

// Does nothing for an action that is already enabled or belongs to no map, since the map's state
// does the binding.
void InputAction::Enable() {
    if (enabled() || !map_) return;
    map_->state_->EnableAction(*this);
}

void InputAction::Disable() {
    if (!enabled() || !map_) return;
    map_->state_->DisableAction(*this);
}

// Lists the controls currently bound, each once even if several bindings reach it. The list is
// empty while the action is disabled, because sources exist only for enabled actions.
std::vector<InputControl*> InputAction::controls() const {
    std::vector<InputControl*> out;
    if (!map_ || !enabled()) return out;
    auto add = [&out](InputControl* c) {
        if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    };
    for (int si : map_->state_->actionSources[static_cast<size_t>(index_)]) {
        const detail::Source& s = map_->state_->sources[static_cast<size_t>(si)];
        // A composite source has no control of its own, so add ignores the null here and the parts
        // supply the controls.
        add(s.control);
        for (const auto& pc : s.parts)
            add(pc.control);
    }
    return out;
}

// Returns copies of the bindings in map order. A part of a composite has no action index of its
// own, so its owner is looked up through the composite. This relies on bindings_ and
// state_->bindings having matching indices.
std::vector<InputBinding> InputAction::bindings() const {
    std::vector<InputBinding> out;
    if (!map_) return out;
    const auto& parsed = map_->state_->bindings;
    for (size_t i = 0; i < parsed.size(); ++i) {
        const int owner = parsed[i].composite_of >= 0
                              ? parsed[static_cast<size_t>(parsed[i].composite_of)].action
                              : parsed[i].action;
        if (owner == index_) out.push_back(map_->bindings_[i]);
    }
    return out;
}

// Compares frame numbers, so the answer turns false by itself when the system's frame moves on and
// no flag needs clearing.
bool InputAction::triggered() const {
    const InputSystem* s = map_ ? map_->state_->system : nullptr;
    return s && performedFrame_ == s->frame();
}

InputActionMap::InputActionMap(std::string name, std::string id)
    : name_(std::move(name)), id_(std::move(id)), state_(std::make_unique<detail::MapState>()) {
    if (name_.empty()) throw InputAssetError("an action map needs a name");
    // The state keeps a raw pointer back to the map, so the map must stay at one address; the
    // asset holds its maps through unique_ptr for that reason among others.
    state_->map = this;
}

InputActionMap::~InputActionMap() {
    // The system would otherwise keep a pointer to a map that no longer exists.
    if (state_->system) state_->system->UnregisterMap(*this);
}

// Checks and parses everything before it changes the map, so a refused action leaves the map as it
// was. Adding is refused while enabled, because the sources already built refer to the present
// arrays.
InputAction& InputActionMap::AddAction(std::string name, InputActionType type, std::string id,
                                       std::string expectedControlType, std::string processors,
                                       std::string interactions, bool initialStateCheck) {
    if (enabled()) throw InputAssetError("map \"" + name_ + "\": cannot add actions while enabled");
    if (name.empty()) throw InputAssetError("map \"" + name_ + "\": an action needs a name");
    if (FindAction(name)) throw InputAssetError("map \"" + name_ + "\": duplicate action \"" + name + "\"");
    detail::ParsedAction parsed;
    try {
        parsed.processors = detail::MakeProcessors(processors);
        parsed.interactions = detail::MakeInteractions(interactions);
    } catch (const InputAssetError& e) {
        throw InputAssetError("action \"" + name + "\": " + e.what());
    }
    auto a =
        std::make_unique<InputAction>(std::move(name), type, std::move(id), std::move(expectedControlType),
                                      std::move(processors), std::move(interactions), initialStateCheck);
    a->map_ = this;
    // The index addresses actions_, state_->actions and state_->actionSources alike, so the three
    // must grow together, as they do here.
    a->index_ = static_cast<int>(actions_.size());
    actions_.push_back(std::move(a));
    state_->actions.push_back(std::move(parsed));
    state_->actionSources.emplace_back();
    return *actions_.back();
}

// Adds one binding, parsing its path, processors and interactions up front so that errors surface
// here with the binding's number. Nothing is stored until parsing has succeeded. Order matters: a
// composite comes before its parts, and an action must exist before a binding that names it.
void InputActionMap::AddBinding(InputBinding b) {
    if (enabled()) throw InputAssetError("map \"" + name_ + "\": cannot add bindings while enabled");
    detail::ParsedBinding parsed;
    const int index = static_cast<int>(bindings_.size());
    const std::string where = "binding " + std::to_string(index);
    try {
        if (b.isComposite && b.isPartOfComposite)
            throw InputAssetError("cannot be both a composite and a part");
        if (b.isPartOfComposite) {
            int owner = -1;
            // Walks back over the parts just before this one to their composite. With a composite
            // at 3 and parts at 4 and 5, a new part at 6 passes 5 and 4 and finds 3. A plain
            // binding in between ends the search, so parts stay contiguous, which Resolve depends
            // on.
            for (int i = index - 1; i >= 0; --i) {
                if (state_->bindings[static_cast<size_t>(i)].composite) {
                    owner = i;
                    break;
                }
                if (!bindings_[static_cast<size_t>(i)].isPartOfComposite) break;
            }
            if (owner < 0) throw InputAssetError("part \"" + b.name + "\" does not follow a composite");
            const auto& composite = *state_->bindings[static_cast<size_t>(owner)].composite;
            parsed.composite_of = owner;
            parsed.part = composite.PartIndex(b.name);
            if (parsed.part < 0) {
                std::string known;
                for (const auto& p : composite.parts)
                    known += (known.empty() ? "" : ", ") + p;
                throw InputAssetError(composite.name + " has no part \"" + b.name + "\" (parts: " + known +
                                      ")");
            }
        }
        // For a composite the path field holds the composite's name and parameters; for other
        // bindings it is a control path.
        if (b.isComposite)
            parsed.composite = detail::MakeComposite(b.path);
        else
            try {
                parsed.path = InputControlPath::Parse(b.path);
            } catch (const std::invalid_argument& e) {
                throw InputAssetError(e.what());
            }
        parsed.processors = detail::MakeProcessors(b.processors);
        parsed.interactions = detail::MakeInteractions(b.interactions);
    } catch (const InputAssetError& e) {
        throw InputAssetError(where + ": " + e.what());
    }
    // Parts are left out, since they act through their composite. An action name that is not found
    // is not an error: the index is left unset.
    if (parsed.composite_of < 0 && !b.action.empty()) {
        if (InputAction* a = FindAction(b.action)) parsed.action = a->index_;
    }
    bindings_.push_back(std::move(b));
    state_->bindings.push_back(std::move(parsed));
}

// Matches by name or by id, and an id may be given in braces. An action without an id is not
// compared by id. The result is null when nothing matches, unless the caller asks for an
// exception.
InputAction* InputActionMap::FindAction(std::string_view nameOrId, bool throwIfNotFound) const {
    std::string_view key = nameOrId;
    if (key.size() > 2 && key.front() == '{' && key.back() == '}') key = key.substr(1, key.size() - 2);
    for (const auto& a : actions_)
        if (NamesEqual(a->name(), nameOrId) || (!a->id().empty() && NamesEqual(a->id(), key))) return a.get();
    if (throwIfNotFound)
        throw InputAssetError("no action \"" + std::string(nameOrId) + "\" in action map \"" + name_ + "\"");
    return nullptr;
}

// Marks every disabled action as Waiting first and then enables one of them. Resolve then sees the
// whole set as enabled and builds all sources in a single pass, instead of once per action.
void InputActionMap::Enable() {
    std::vector<InputAction*> todo;
    for (auto& a : actions_)
        if (!a->enabled()) todo.push_back(a.get());
    if (todo.empty()) return;
    for (InputAction* a : todo)
        a->phase_ = InputActionPhase::Waiting;
    state_->EnableAction(*todo.front()); // binds all of them at once
}

// Goes through each action's own Disable, so actions in progress raise canceled. enabled() is
// tested per action because a canceled callback may already have disabled a later one.
void InputActionMap::Disable() {
    for (auto& a : actions_)
        if (a->enabled()) a->Disable();
}

bool InputActionMap::enabled() const {
    for (const auto& a : actions_)
        if (a->enabled()) return true;
    return false;
}

// Resolves again just while the map is attached to an input system; a detached map has no sources
// and picks up the new masks and devices when it is next enabled.
void InputActionMap::Rebind() {
    if (state_->system) state_->Resolve();
}

// Passing nullopt removes the mask. The map's mask adds to that of the asset: a binding has to
// pass both.
void InputActionMap::SetBindingMask(std::optional<InputBinding> mask) {
    bindingMask_ = std::move(mask);
    Rebind();
}

// A list set here takes the place of the asset's list and of the system's devices; nullopt falls
// back to those, in that order.
void InputActionMap::SetDevices(std::optional<std::vector<InputDevice*>> devices) {
    devices_ = std::move(devices);
    Rebind();
}

InputActionAsset::InputActionAsset(std::string name) : name_(std::move(name)) {}
InputActionAsset::~InputActionAsset() = default;

InputActionMap& InputActionAsset::AddActionMap(std::string name, std::string id) {
    if (FindActionMap(name)) throw InputAssetError("duplicate action map \"" + name + "\"");
    auto m = std::make_unique<InputActionMap>(std::move(name), std::move(id));
    m->asset_ = this;
    maps_.push_back(std::move(m));
    return *maps_.back();
}

// Checks the device paths now so that a bad one is reported with the scheme's name, because the
// matching functions silently pass over paths that do not parse. A scheme without a binding group
// uses its own name as the group.
void InputActionAsset::AddControlScheme(InputControlScheme scheme) {
    if (scheme.name.empty()) throw InputAssetError("a control scheme needs a name");
    if (FindControlSchemeIndex(scheme.name) >= 0)
        throw InputAssetError("duplicate control scheme \"" + scheme.name + "\"");
    if (scheme.bindingGroup.empty()) scheme.bindingGroup = scheme.name;
    for (const auto& r : scheme.deviceRequirements) {
        try {
            if (InputControlPath::Parse(r.controlPath).empty())
                throw std::invalid_argument("empty device path");
        } catch (const std::invalid_argument& e) {
            throw InputAssetError("control scheme \"" + scheme.name + "\": " + e.what());
        }
    }
    schemes_.push_back(std::move(scheme));
}

InputActionMap* InputActionAsset::FindActionMap(std::string_view nameOrId, bool throwIfNotFound) const {
    std::string_view key = nameOrId;
    if (key.size() > 2 && key.front() == '{' && key.back() == '}') key = key.substr(1, key.size() - 2);
    for (const auto& m : maps_)
        if (NamesEqual(m->name(), nameOrId) || (!m->id().empty() && NamesEqual(m->id(), key))) return m.get();
    if (throwIfNotFound)
        throw InputAssetError("no action map \"" + std::string(nameOrId) + "\" in asset \"" + name_ + "\"");
    return nullptr;
}

// With a slash, the part before the first one selects the map and the rest the action. A bare name
// searches the maps in the order they were added, so the first map that has such an action wins
// when several do.
InputAction* InputActionAsset::FindAction(std::string_view nameOrPath, bool throwIfNotFound) const {
    const size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        if (InputActionMap* m = FindActionMap(nameOrPath.substr(0, slash)))
            if (InputAction* a = m->FindAction(nameOrPath.substr(slash + 1))) return a;
    } else {
        for (const auto& m : maps_)
            if (InputAction* a = m->FindAction(nameOrPath)) return a;
    }
    if (throwIfNotFound)
        throw InputAssetError("no action \"" + std::string(nameOrPath) + "\" in asset \"" + name_ + "\"");
    return nullptr;
}

int InputActionAsset::FindControlSchemeIndex(std::string_view name) const {
    for (size_t i = 0; i < schemes_.size(); ++i)
        if (NamesEqual(schemes_[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool InputActionAsset::Contains(const InputAction& action) const {
    return action.actionMap() && action.actionMap()->asset() == this;
}

std::vector<InputAction*> InputActionAsset::actions() const {
    std::vector<InputAction*> out;
    for (const auto& m : maps_)
        for (const auto& a : m->actions())
            out.push_back(a.get());
    return out;
}

void InputActionAsset::Enable() {
    for (auto& m : maps_)
        m->Enable();
}

void InputActionAsset::Disable() {
    for (auto& m : maps_)
        m->Disable();
}

bool InputActionAsset::enabled() const {
    for (const auto& m : maps_)
        if (m->enabled()) return true;
    return false;
}

void InputActionAsset::SetBindingMask(std::optional<InputBinding> mask) {
    bindingMask_ = std::move(mask);
    for (auto& m : maps_)
        m->Rebind();
}

void InputActionAsset::SetDevices(std::optional<std::vector<InputDevice*>> devices) {
    devices_ = std::move(devices);
    for (auto& m : maps_)
        m->Rebind();
}

// ---- [SECTION] map state: binding resolution and action phases -------------------------------

namespace detail {

// Falls back to a default-constructed set while no system is attached, so callers always get a
// reference that stays valid beyond the call.
const InputSettings& MapState::settings() const {
    static const InputSettings defaults;
    return system ? system->settings() : defaults;
}

double MapState::now() const {
    return system ? system->time() : 0.0;
}

// Rebuilds the list of sources from the enabled actions, the masks and the present devices, then
// moves running state from the old list to the new one. Source indices change here, so everything
// that stores one is remapped, and generation goes up to tell loops further up the stack that
// theirs are stale.
void MapState::Resolve() {
    std::vector<Source> old = std::move(sources);
    sources.clear();
    actionSources.assign(actions.size(), {});
    ++generation;
    const int gen = generation;

    // Old index to new index, -1 for a source that is gone. If the middle of three sources
    // disappears, this becomes 0, -1, 1, and an action driven by source 2 continues on source 1.
    std::vector<int> remap(old.size(), -1);
    if (system) {
        const InputActionAsset* asset = map->asset_;
        const std::vector<InputDevice*>& devices =
            map->devices_ ? *map->devices_
                          : (asset && asset->devices() ? *asset->devices() : system->devices());
        auto passes = [&](const InputBinding& b) {
            if (map->bindingMask_ && !b.Matches(*map->bindingMask_)) return false;
            if (asset && asset->bindingMask() && !b.Matches(*asset->bindingMask())) return false;
            return true;
        };
        for (size_t i = 0; i < bindings.size(); ++i) {
            const ParsedBinding& pb = bindings[i];
            // Parts are collected by their composite further down, and a binding without an action
            // has nothing to feed.
            if (pb.action < 0 || pb.composite_of >= 0) continue;
            if (!map->actions_[static_cast<size_t>(pb.action)]->enabled()) continue;
            if (pb.composite) {
                Source s;
                s.action = pb.action;
                s.binding = static_cast<int>(i);
                // One source stands for the whole composite. The masks are applied to each part
                // and not to the composite itself, so a composite can survive with some of its
                // parts.
                for (size_t j = i + 1; j < bindings.size() && bindings[j].composite_of == static_cast<int>(i);
                     ++j) {
                    if (!passes(map->bindings_[j]) || !bindings[j].path) continue;
                    for (InputControl* c : bindings[j].path->Match(devices))
                        s.parts.push_back({bindings[j].part, static_cast<int>(j), c});
                }
                // Dropping composites without parts is what allows other code to take
                // parts.front() when a source has no control.
                if (!s.parts.empty()) sources.push_back(std::move(s));
            } else if (pb.path && passes(map->bindings_[i])) {
                // Each matching control becomes a source of its own, so a path that fits a button
                // on two gamepads yields two sources that compete in RunDefault.
                for (InputControl* c : pb.path->Match(devices)) {
                    Source s;
                    s.action = pb.action;
                    s.binding = static_cast<int>(i);
                    s.control = c;
                    sources.push_back(std::move(s));
                }
            }
        }
    }

    // Carry over the state of sources that stay (composites by binding, controls by identity).
    for (size_t k = 0; k < sources.size(); ++k) {
        Source& ns = sources[k];
        for (size_t o = 0; o < old.size(); ++o) {
            Source& os = old[o];
            // Composites have a null control, so the binding index alone identifies them. An old
            // source already claimed is skipped, so its interactions are moved out just once.
            if (remap[o] >= 0 || os.binding != ns.binding || os.control != ns.control) continue;
            // Moving the interactions keeps their phases and deadlines, so a hold in progress
            // survives a change of devices or masks.
            ns.interactions = std::move(os.interactions);
            ns.lastControl = os.lastControl;
            remap[o] = static_cast<int>(k);
            break;
        }
        if (ns.interactions.empty()) {
            // The binding's interactions come before the action's. The position in this list
            // matters later, as driverInteraction_ refers to it.
            for (const auto& f : bindings[static_cast<size_t>(ns.binding)].interactions)
                ns.interactions.push_back(f());
            for (const auto& f : actions[static_cast<size_t>(ns.action)].interactions)
                ns.interactions.push_back(f());
        }
        // The remembered control may no longer exist. It is only compared here, not dereferenced,
        // and forgotten when the new source does not contain it.
        if (ns.lastControl) {
            bool present = ns.lastControl == ns.control;
            for (const auto& pc : ns.parts)
                present |= pc.control == ns.lastControl;
            if (!present) ns.lastControl = nullptr;
        }
        Evaluate(ns);
        actionSources[static_cast<size_t>(ns.action)].push_back(static_cast<int>(k));
    }

    std::vector<InputAction*> lost;
    for (auto& a : map->actions_) {
        auto re = [&](int& i) {
            i = i >= 0 && static_cast<size_t>(i) < remap.size() ? remap[static_cast<size_t>(i)] : -1;
        };
        re(a->activeSource_);
        if (a->driverInteraction_ >= 0) {
            re(a->driverSource_);
            // An interaction whose source is gone can no longer end the action, so its claim is
            // dropped; otherwise RunDefault would keep refusing to act.
            if (a->driverSource_ < 0) a->driverInteraction_ = -1;
        }
        if (a->inProgress() && a->activeSource_ < 0) lost.push_back(a.get());
    }
    // The index is brought up to date before the cancels, since their callbacks may call back into
    // the input system. Such a callback may also resolve again, and then generation differs and
    // the rest of the lost list is left alone.
    if (system) system->Reindex();
    // Actions whose control went away (a device was removed) end now.
    for (InputAction* a : lost)
        if (gen == generation && a->inProgress()) Cancel(*a, {});
}

// Reads the controls of a source and runs the processors: those of each part first, then the
// binding's, then the action's. It raises no callbacks, so callers may run it while holding
// references to sources.
void MapState::Evaluate(Source& s) {
    const ParsedBinding& pb = bindings[static_cast<size_t>(s.binding)];
    const InputSettings& set = settings();
    InputValue v(0.0f);
    if (pb.composite) {
        const size_t n = pb.composite->parts.size();
        std::vector<float> mags(n, 0.0f), vals(n, 0.0f);
        for (const auto& pc : s.parts) {
            InputValue pv = pc.control->ReadValue();
            if (pv.dims == 0) pv = InputValue(0.0f);
            for (const auto& p : bindings[static_cast<size_t>(pc.binding)].processors)
                pv = p->Process(pv, set);
            const float m = pv.Magnitude();
            // When several controls feed one part, the one with the largest magnitude counts. Both
            // arrays start at 0, so a part with no control or none actuated contributes 0.
            if (m > mags[static_cast<size_t>(pc.part)]) {
                mags[static_cast<size_t>(pc.part)] = m;
                vals[static_cast<size_t>(pc.part)] = pv.AsFloat();
            }
        }
        v = pb.composite->Evaluate(mags, vals, set);
    } else if (s.control) {
        v = s.control->ReadValue();
        if (v.dims == 0) v = InputValue(0.0f);
    }
    for (const auto& p : pb.processors)
        v = p->Process(v, set);
    for (const auto& p : actions[static_cast<size_t>(s.action)].processors)
        v = p->Process(v, set);
    s.value = v;
    s.magnitude = v.Magnitude();
    // Kept when the value returns to 0, so that interactions which perform on release can still
    // report the value of the press.
    if (s.magnitude > 0) s.lastActuated = v;
}

// Takes pairs of source index and changed control. All sources are evaluated before the first
// action reacts, because RunDefault compares the sources of an action and must not weigh a new
// value against an outdated one.
void MapState::ProcessChanges(const std::vector<std::pair<int, InputControl*>>& changed) {
    const int gen = generation;
    for (const auto& [si, control] : changed) {
        Source& s = sources[static_cast<size_t>(si)];
        s.lastControl = control;
        Evaluate(s);
    }
    for (const auto& [si, control] : changed) {
        // A callback raised in an earlier round may have caused a Resolve, after which the indices
        // in changed no longer point at the same sources.
        if (gen != generation) return;
        InputAction& a = *map->actions_[static_cast<size_t>(sources[static_cast<size_t>(si)].action)];
        if (!a.enabled()) continue;
        const size_t n = sources[static_cast<size_t>(si)].interactions.size();
        if (n == 0) {
            RunDefault(a, si);
            continue;
        }
        for (size_t i = 0; i < n && Alive(a, gen); ++i)
            RunInteraction(a, si, static_cast<int>(i), false);
    }
}

void MapState::RunTimers(double t) {
    const int gen = generation;
    for (size_t si = 0; si < sources.size(); ++si) {
        for (size_t i = 0; i < sources[si].interactions.size(); ++i) {
            if (gen != generation) return;
            Interaction& it = *sources[si].interactions[i];
            if (it.timeoutAt < 0 || it.timeoutAt > t + 1e-4) continue; // the input clock is a float
            // Cleared before the interaction runs, so one deadline fires once and Process is free
            // to set a new one. For a disabled action the deadline is simply dropped.
            it.timeoutAt = -1;
            InputAction& a = *map->actions_[static_cast<size_t>(sources[si].action)];
            if (a.enabled()) RunInteraction(a, static_cast<int>(si), static_cast<int>(i), true);
        }
    }
}

// Copies the action's state into a context and raises one notification. Callers set phase, value
// and control beforehand. The callback may disable the action or rebind the map, so callers check
// Alive and the phase before they go on.
void MapState::Fire(InputAction& a, InputAction::Notification& n, const std::string& interaction) {
    InputAction::CallbackContext ctx;
    ctx.action = &a;
    ctx.control = a.control_;
    ctx.phase = a.phase_;
    ctx.time = now();
    ctx.startTime = a.startTime_;
    ctx.interaction = interaction;
    ctx.value = a.value_;
    // Recorded before the callbacks run, so triggered() is already true inside a performed
    // handler.
    if (a.phase_ == InputActionPhase::Performed && system) a.performedFrame_ = system->frame();
    n.Raise(ctx);
}

// Ends an action. The value becomes zero but keeps its dimensions, so a handler that reads a
// vector receives a zero vector.
void MapState::Cancel(InputAction& a, const std::string& interaction) {
    InputValue zero;
    zero.dims = a.value_.dims;
    a.value_ = zero;
    a.phase_ = InputActionPhase::Canceled;
    Fire(a, a.canceled, interaction);
    // The phase is reset only if the handler left it alone: an action disabled in the callback
    // stays Disabled, and one that was started again keeps its new source links.
    if (a.phase_ == InputActionPhase::Canceled) a.phase_ = InputActionPhase::Waiting;
    if (a.phase_ == InputActionPhase::Waiting) {
        a.activeSource_ = -1;
        a.driverSource_ = -1;
        a.driverInteraction_ = -1;
    }
}

// Advances an action from its sources without interactions. changed is the source that changed, or
// -1 for the check made when an action is enabled. PassThrough reports every change, Value follows
// the strongest source, and Button adds thresholds for press and release.
void MapState::RunDefault(InputAction& a, int changed) {
    const int gen = generation;
    // No source is preferred over another here: each change performs with its own value, including
    // a return to 0, and neither started nor canceled is raised.
    if (a.type_ == InputActionType::PassThrough) {
        int si = changed;
        if (si < 0) { // initial state check: the most actuated control
            float best = 0;
            for (int k : actionSources[static_cast<size_t>(a.index_)])
                if (sources[static_cast<size_t>(k)].magnitude > best) {
                    best = sources[static_cast<size_t>(k)].magnitude;
                    si = k;
                }
            if (si < 0) return;
        }
        const Source& s = sources[static_cast<size_t>(si)];
        a.activeSource_ = si;
        a.value_ = s.value;
        a.control_ = s.lastControl ? s.lastControl : (s.control ? s.control : s.parts.front().control);
        if (a.phase_ == InputActionPhase::Waiting) a.startTime_ = now();
        a.phase_ = InputActionPhase::Performed;
        Fire(a, a.performed, {});
        return;
    }
    // Without this, a source with no interactions could alter the value or phase in the middle of,
    // say, a Hold on another binding.
    if (a.driverInteraction_ >= 0) return; // an interaction owns the action until it ends

    // The most actuated source without interactions; ties keep the current one.
    int best = -1;
    float bestMag = 0;
    for (int k : actionSources[static_cast<size_t>(a.index_)]) {
        const Source& s = sources[static_cast<size_t>(k)];
        // The strict comparison picks the first of equal sources and ignores sources at rest, so
        // best stays -1 when nothing is actuated.
        if (s.interactions.empty() && s.magnitude > bestMag) {
            best = k;
            bestMag = s.magnitude;
        }
    }
    if (a.activeSource_ >= 0 && bestMag > 0) {
        const Source& cur = sources[static_cast<size_t>(a.activeSource_)];
        // Avoids switching on a tie: if source 0 and the current source 1 both read 0.8, the loop
        // picks 0 and this restores 1.
        if (cur.interactions.empty() && cur.magnitude >= bestMag) best = a.activeSource_;
    }
    InputControl* control = nullptr;
    InputValue value(0.0f);
    if (best >= 0) {
        const Source& s = sources[static_cast<size_t>(best)];
        control = s.lastControl ? s.lastControl : (s.control ? s.control : s.parts.front().control);
        value = s.value;
    }

    if (a.type_ == InputActionType::Value) {
        // The first actuation raises started and then performed. Later ones raise performed when
        // the value or the winning source differs. When every source is at rest the action is
        // canceled.
        if (bestMag > 0) {
            const bool switched = best != a.activeSource_;
            a.activeSource_ = best;
            a.control_ = control;
            if (a.phase_ == InputActionPhase::Waiting) {
                a.startTime_ = now();
                a.value_ = value;
                a.phase_ = InputActionPhase::Started;
                Fire(a, a.started, {});
                // The started handler may have disabled, rebound or otherwise moved the action;
                // performing it then would overwrite that state.
                if (!Alive(a, gen) || a.phase_ != InputActionPhase::Started) return;
                a.phase_ = InputActionPhase::Performed;
                Fire(a, a.performed, {});
            } else if (switched || !(value == a.value_)) {
                a.value_ = value;
                a.phase_ = InputActionPhase::Performed;
                Fire(a, a.performed, {});
            }
        } else if (a.inProgress()) {
            Cancel(a, {});
        }
        return;
    }

    // Button.
    const float press = settings().defaultButtonPressPoint;
    // Releasing needs a lower value than pressing, which keeps a control that hovers at the press
    // point from flickering. With a press point of 0.5 and a threshold of 0.75, the button goes
    // down at 0.5 and comes up below 0.375.
    const float release = press * settings().buttonReleaseThreshold;
    // At 0 the last control is kept, so the canceled callback can still name the one that was let
    // go.
    if (bestMag > 0) {
        a.activeSource_ = best;
        a.control_ = control;
        a.value_ = value;
    }
    switch (a.phase_) {
    case InputActionPhase::Waiting:
        if (bestMag <= 0) break;
        a.startTime_ = now();
        a.phase_ = InputActionPhase::Started;
        Fire(a, a.started, {});
        if (!Alive(a, gen) || a.phase_ != InputActionPhase::Started) return;
        // A control that jumps straight past the press point raises started and performed in the
        // same call.
        if (bestMag >= press) {
            a.phase_ = InputActionPhase::Performed;
            Fire(a, a.performed, {});
        }
        break;
    case InputActionPhase::Started:
        if (bestMag >= press) {
            a.phase_ = InputActionPhase::Performed;
            Fire(a, a.performed, {});
        } else if (bestMag <= 0) {
            Cancel(a, {});
        }
        break;
    case InputActionPhase::Performed:
        if (bestMag < release) {
            Cancel(a, {});
            // Let go below the release point but not fully, for example at 0.3 in the case above:
            // the button is canceled and at once started again, so pressing on from there can
            // perform. Cancel cleared the links and the value, hence the repeated assignments.
            if (Alive(a, gen) && bestMag > 0 && a.phase_ == InputActionPhase::Waiting) {
                a.activeSource_ = best;
                a.control_ = control;
                a.value_ = value;
                a.startTime_ = now();
                a.phase_ = InputActionPhase::Started;
                Fire(a, a.started, {});
            }
        }
        break;
    default:
        break;
    }
}

// Runs one interaction against its source and hands the result to Apply. The context carries the
// interaction's own phase, because several interactions on a source advance independently of the
// action.
void MapState::RunInteraction(InputAction& a, int si, int ii, bool timerExpired) {
    Source& s = sources[static_cast<size_t>(si)];
    Interaction& it = *s.interactions[static_cast<size_t>(ii)];
    InteractionContext ctx;
    ctx.time = now();
    ctx.magnitude = s.magnitude;
    ctx.timerExpired = timerExpired;
    ctx.phase = it.phase;
    ctx.settings = &settings();
    it.Process(ctx);
    // Set before Apply, since Apply clears the deadline when the interaction ends, and since its
    // callbacks may destroy the interaction that it refers to.
    if (ctx.timeout >= 0) it.timeoutAt = ctx.time + ctx.timeout;
    Apply(a, si, ii, ctx.result);
}

void MapState::ResetInteractions(Source& s) {
    for (auto& it : s.interactions) {
        it->Reset();
        it->phase = InputActionPhase::Waiting;
        it->timeoutAt = -1;
    }
}

// Turns an interaction's result into changes of the action. One interaction at a time drives an
// action, identified by source and position; others still advance their own phases but do not
// touch the action until they take it over.
void MapState::Apply(InputAction& a, int si, int ii, InteractionContext::Result r) {
    using Res = InteractionContext::Result;
    if (r == Res::None) return;
    const int gen = generation;
    Interaction& it = *sources[static_cast<size_t>(si)].interactions[static_cast<size_t>(ii)];
    // A copy, because a callback may resolve the map and destroy the interaction while the name is
    // still in use.
    const std::string name = it.name;
    const bool drives = a.driverSource_ == si && a.driverInteraction_ == ii;
    const bool idle = a.phase_ == InputActionPhase::Waiting && a.driverInteraction_ < 0;
    // Makes this interaction the driver and takes control, value and start time from its source.
    auto take = [&] {
        const Source& s = sources[static_cast<size_t>(si)];
        a.driverSource_ = si;
        a.driverInteraction_ = ii;
        a.activeSource_ = si;
        a.control_ = s.lastControl ? s.lastControl : (s.control ? s.control : s.parts.front().control);
        a.value_ = s.value;
        a.startTime_ = now();
    };
    auto resetOne = [&] {
        it.Reset();
        it.phase = InputActionPhase::Waiting;
        it.timeoutAt = -1;
    };
    switch (r) {
    case Res::Started:
        it.phase = InputActionPhase::Started;
        if (idle) {
            take();
            a.phase_ = InputActionPhase::Started;
            Fire(a, a.started, name);
        }
        break;
    case Res::Performed:
    case Res::PerformedAndStay: {
        const bool stay = r == Res::PerformedAndStay;
        if (!idle && !drives) {
            // Another binding drives the action; this one's result goes nowhere.
            if (stay)
                it.phase = InputActionPhase::Performed;
            else
                resetOne();
            break;
        }
        // An interaction that performs without having started first still raises started, so
        // handlers see the same sequence either way.
        if (idle) {
            take();
            a.phase_ = InputActionPhase::Started;
            Fire(a, a.started, name);
            if (!Alive(a, gen) || a.phase_ != InputActionPhase::Started) return;
        }
        {
            const Source& s = sources[static_cast<size_t>(si)];
            const bool pressValue =
                s.magnitude <= 0 && s.interactions[static_cast<size_t>(ii)]->ReportsPressValue();
            // After a tap the control is back at 0, which would be useless as the value; a stick
            // last read at 0.9 before its release is reported as 0.9.
            a.value_ = pressValue ? s.lastActuated : s.value;
            if (s.lastControl) a.control_ = s.lastControl;
        }
        a.phase_ = InputActionPhase::Performed;
        Fire(a, a.performed, name);
        if (!Alive(a, gen)) return;
        // Staying leaves the driver in place, and a later Canceled or Performed from the same
        // interaction ends the action.
        if (stay) {
            sources[static_cast<size_t>(si)].interactions[static_cast<size_t>(ii)]->phase =
                InputActionPhase::Performed;
        } else {
            // Ends without a canceled callback. The other interactions on the source are reset
            // too, so a SlowTap that started along with a successful Tap does not go on to perform
            // for the same press.
            if (a.phase_ == InputActionPhase::Performed) a.phase_ = InputActionPhase::Waiting;
            a.driverSource_ = -1;
            a.driverInteraction_ = -1;
            a.activeSource_ = -1;
            ResetInteractions(sources[static_cast<size_t>(si)]);
        }
        break;
    }
    case Res::Canceled:
        resetOne();
        // If another interaction on the same source is still under way, it inherits the action and
        // no canceled is raised. With "Tap,SlowTap" a long press first expires the Tap, then the
        // SlowTap takes over and can perform at the release.
        if (drives) {
            const auto& list = sources[static_cast<size_t>(si)].interactions;
            int other = -1;
            for (size_t k = 0; k < list.size(); ++k)
                if (static_cast<int>(k) != ii && (list[k]->phase == InputActionPhase::Started ||
                                                  list[k]->phase == InputActionPhase::Performed)) {
                    other = static_cast<int>(k);
                    break;
                }
            if (other >= 0)
                a.driverInteraction_ = other;
            else
                Cancel(a, name);
        }
        break;
    case Res::None:
        break;
    }
}

// The phase comes first, since Resolve builds sources only for actions that count as enabled. The
// first action enabled also attaches the map to the current input system.
void MapState::EnableAction(InputAction& a) {
    a.phase_ = InputActionPhase::Waiting;
    if (!system) {
        system = &InputSystem::Current();
        system->RegisterMap(*map);
    }
    Resolve();
    const int gen = generation;
    // A control already held when the action comes on counts (Value actions, or when asked).
    for (auto& other : map->actions_) {
        // RunDefault raises callbacks, and one that resolves the map runs this check itself, so
        // the older loop stops.
        if (gen != generation) return;
        InputAction& b = *other;
        if (b.enabled() && b.phase_ == InputActionPhase::Waiting &&
            (b.type_ == InputActionType::Value || b.initialStateCheck_))
            RunDefault(b, -1);
    }
}

// Cancels while the sources still exist, so handlers are told with the control in place. The phase
// is set to Disabled before map->enabled() is asked, because that answer decides between detaching
// the map and just resolving without this action.
void MapState::DisableAction(InputAction& a) {
    if (a.inProgress()) Cancel(a, {});
    for (int si : actionSources[static_cast<size_t>(a.index_)])
        ResetInteractions(sources[static_cast<size_t>(si)]);
    a.phase_ = InputActionPhase::Disabled;
    a.activeSource_ = a.driverSource_ = a.driverInteraction_ = -1;
    a.control_ = nullptr;
    a.value_ = InputValue();
    if (!map->enabled()) {
        if (system) system->UnregisterMap(*map);
        system = nullptr;
        sources.clear();
        actionSources.assign(actions.size(), {});
        // Tells loops that are still running in ProcessChanges or RunTimers that their source
        // indices have lost their meaning.
        ++generation;
    } else {
        Resolve();
    }
}

} // namespace detail
} // namespace Skerrow
