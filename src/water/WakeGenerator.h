#pragma once
// WakeGenerator: a boat's wake. For every wake origin it keeps two trails, one each side of the
// hull, as line renderers: a trail gains a point when the boat has moved more than genDistance
// from its newest one, its points drift sideways away from the hull at 3 m/s (for a level boat)
// and go once older than maxAge. The lines lie flat on the sea and write foam into the
// water-effects map ("Skerrow/WakeLine"), so the sea shows foam where the boat passed.
//
// The line objects come from the object template at wakePrefab (see RegisterWakeLineTemplate),
// loaded when the component is enabled; a wake is updated only once both its lines are there.
// Disabling destroys the line objects; enabling again loads two fresh lines per wake and starts
// their trails anew.
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/math/Math.h"

namespace Skerrow {
class Assets;
class LineRenderer;
} // namespace Skerrow

namespace WaterSystem {

class WakeGenerator : public Skerrow::Component {
public:
    struct WakePoint {
        Skerrow::Vec3 pos; // world position, y = 0 when created
        Skerrow::Vec3 dir; // drift direction (not normalised)
        float age = 0;     // seconds
        explicit WakePoint(const Skerrow::Vec3& p) : pos(p) {}
    };
    struct WakeLine {
        Skerrow::LineRenderer* lineRenderer = nullptr;
        std::vector<WakePoint> points; // newest first
    };
    struct Wake {
        Skerrow::Vec3 origin; // emitter of line 1 on the boat; line 0 mirrors x
        std::vector<WakeLine> lines;
    };

    /// The line template every boat's wakes use unless configured otherwise.
    static constexpr const char* kDefaultLineTemplate = "Effects/WakeLine";

    std::vector<Wake> wakes;
    std::vector<Skerrow::GameObject*> _lrs;
    std::string wakePrefab = kDefaultLineTemplate;
    float genDistance = 0.5f; // metres
    float maxAge = 5.0f;      // seconds

    /// The per-frame update of one trail (side -1: line 0, +1: line 1), with frame time dt.
    void DoWake(int side, Wake& wake, WakeLine& line, float dt);
    WakePoint CreateWakePoint(const Skerrow::Vec3& position, int sign) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    Skerrow::Routine GenerateWake(size_t wakeIndex);
};

/// Registers the wake line template (a flat line renderer, foam-coloured, fading along its
/// length) under `address`. Its material is made on first render use, so headless runs never
/// load the shader.
void RegisterWakeLineTemplate(Skerrow::Assets& assets,
                              const std::string& address = WakeGenerator::kDefaultLineTemplate);

} // namespace WaterSystem
