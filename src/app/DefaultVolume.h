#pragma once
// DefaultVolume: the post-processing manager. One lives for the whole run; it owns the base
// volume (its profile set once, content/post/base.json) and the quality volume, whose profile
// follows the quality level (content/post/<level>.json), loaded asynchronously. A level without
// a profile, or whose profile is missing or malformed, leaves the quality volume empty.
//
// AppSettings makes it from its template ("DefaultVolume") when none exists.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/core/Runtime.h"

namespace Skerrow {
class Volume;
struct PostProfile;
} // namespace Skerrow

namespace Skerrow::App {

class DefaultVolume : public Component {
public:
    static constexpr const char* kTemplateAddress = "DefaultVolume";
    static inline DefaultVolume* Instance = nullptr;

    Volume* volBaseComponent = nullptr;
    Volume* volQualityComponent = nullptr;
    /// Profile asset addresses by quality level; an empty entry gives that level no profile.
    std::vector<std::string> qualityVolumes;

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void UpdateVolume();
    Routine LoadAndApplyQualityVolume(int index);
    int currentQualityLevel() const { return _currentQualityLevel; }

    /// Registers content/post/*.json as profile assets "post/<stem>" and the manager's template.
    static void Register(Runtime& rt);

private:
    int _currentQualityLevel = 0;
};

} // namespace Skerrow::App
