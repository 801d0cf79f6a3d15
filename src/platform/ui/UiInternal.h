#pragma once
// platform/ui/UiInternal: INTERNAL to platform/ui. What the system's parts share: the painter
// (Dear ImGui fonts and draw lists) and the event gatherer (SDL events into UiInput).
#include <memory>
#include <string>

#include "platform/render/Overlay.h"
#include "platform/ui/Ui.h"

namespace Skerrow {

namespace uidetail {

/// Fonts, draw lists and the overlay painter; one per UiSystem. Implemented in UiPaint.cpp.
class Painter {
public:
    virtual ~Painter() = default;
    /// Lays out, builds the draw lists and hands them to the frame.
    virtual void Paint(OverlayFrame& frame) = 0;
    /// Width in screen px of `text` set in a label's font at the current scale.
    virtual float TextWidth(const Label& label, std::string_view text) = 0;
    /// The text as it would be drawn in the label's rectangle now.
    virtual std::string Shown(const Label& label) = 0;
    virtual bool hasDejaVu() = 0;
};
std::unique_ptr<Painter> MakePainter(UiSystem& system);

/// Turns SDL events of the input system into UiInput. Implemented in UiEvents.cpp.
class Gatherer {
public:
    virtual ~Gatherer() = default;
    /// Subscribes once an input system exists.
    virtual void Attach(Runtime& rt) = 0;
    /// This frame's input; cleared by the caller after Process.
    virtual UiInput& input() = 0;
    virtual void Detach() = 0;
};
std::unique_ptr<Gatherer> MakeGatherer(UiSystem& system);

/// Byte offset of the character boundary nearest to screen x in a field's text.
int CaretIndexAt(UiSystem& system, const InputField& field, float screenX);

} // namespace uidetail

struct UiSystem::Impl {
    std::unique_ptr<uidetail::Painter> painter;
    std::unique_ptr<uidetail::Gatherer> gatherer;
    struct Overlay;
    std::unique_ptr<OverlayPainter> overlay;
};

} // namespace Skerrow
