#pragma once
// platform/vcam/ClearShot: a group of shots that keeps the one with the clearest view live.
//
// Offers: ClearShot, a virtual camera whose state is its live child's. Its children are the
// VirtualCameras on its object's direct children; their follow and look-at targets default to the
// group's. A shot's quality is 1 while the target is between its shotNear and shotFar and nothing
// in `obstacles` lies on the line of sight, lower with distance outside that range, a fifth of
// that when something blocks the view. The best shot goes live; a shot stays live at least
// minDuration seconds, and only a strictly better one replaces it, except right after
// ResetRandomization, when the shots of equal quality are ranked by a fresh random order (the
// group's own generator, so it never draws from the game's).
// Cost: at most raycastsPerFrame line-of-sight rays a frame, the shots checked in turn; a shot
// not checked yet counts as clear.
// Hides: the physics raycast.
#include <cstdint>
#include <vector>

#include "platform/vcam/VirtualCamera.h"

namespace Skerrow {

class ClearShot : public VirtualCameraBase {
public:
    float minDuration = 2.0f;  // seconds
    int raycastsPerFrame = 2;  // line-of-sight checks a frame
    LayerMask obstacles = ~0u; // what blocks a view
    /// Ties between shots of equal quality go by a random order (else by child order).
    bool randomizeChoice = true;
    uint32_t seed = 1;

    /// The live shot, or null when the group has none.
    VirtualCamera* LiveChild() const { return live_; }
    /// The shots, in child order (refreshed every frame).
    const std::vector<VirtualCamera*>& Shots() const { return shots_; }
    /// The last quality worked out for a shot (0 for one not in the group).
    float QualityOf(const VirtualCamera* shot) const;
    /// Draws a new random order of the shots; the next update may cut to another shot of equal
    /// quality even before minDuration.
    void ResetRandomization();

    void UpdateState(float dt) override;
    void OnBecameLive() override;
    void ForgetTarget(const Transform* t) override;

private:
    struct Entry {
        VirtualCamera* shot;
        bool blocked = false;
        float quality = 0;
        uint32_t rank = 0; // random tie-break
    };
    void Refresh();
    bool LineOfSightBlocked(const Vec3& from, const Vec3& to) const;
    uint32_t NextRandom();

    std::vector<VirtualCamera*> shots_;
    std::vector<Entry> entries_;
    VirtualCamera* live_ = nullptr;
    float liveFor_ = 0;
    size_t nextCheck_ = 0;
    bool reshuffled_ = false;
    uint32_t rng_ = 0;
};

} // namespace Skerrow
