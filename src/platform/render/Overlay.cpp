/*
 * Keeps overlay painters in one list sorted by order and runs them from a snapshot, checking each
 * against the live list before its call.
 */
#include "platform/render/Overlay.h"

#include <algorithm>
#include <vector>

namespace Skerrow::Overlay {
namespace {

struct Entry {
    OverlayPainter* painter;
    int order;
};
std::vector<Entry>& Painters() {
    static std::vector<Entry> painters;
    return painters;
}

} // namespace

void Add(OverlayPainter* painter, int order) {
    if (!painter) return;
    // Removing first keeps one entry per painter, so adding it again moves it to its new order.
    Remove(painter);
    auto& p = Painters();
    // upper_bound lands after equal orders: adding order 0 to 0, 0, 5 inserts at index 2.
    auto at = std::upper_bound(p.begin(), p.end(), order, [](int o, const Entry& e) { return o < e.order; });
    p.insert(at, {painter, order});
}

void Remove(const OverlayPainter* painter) {
    auto& p = Painters();
    std::erase_if(p, [painter](const Entry& e) { return e.painter == painter; });
}

void PaintAll(OverlayFrame& frame) {
    // A painter may remove itself (or others) while painting; the copy keeps its storage.
    static std::vector<Entry> now;
    now = Painters();
    for (const Entry& e : now) {
        const auto& p = Painters();
        if (std::any_of(p.begin(), p.end(), [&](const Entry& x) { return x.painter == e.painter; }))
            e.painter->PaintOverlay(frame);
    }
}

} // namespace Skerrow::Overlay
