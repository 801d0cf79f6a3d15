#pragma once
// A level's cameras, built from a data file: the race camera, the drone camera, the static
// cameras, the replay shots (shared by the replay mode and the spectator camera) and the intro
// fly-through, with the CameraManager and ReplayCamera that switch them, and the rig that keeps
// them on the right boat and above the sea and the land.
//
// Targets in the file: "player" is the boat the race follows (the human boat, else the boat the
// spectator camera watches, else the first boat); "target" is the shot's group's; any other text
// is the name of a scene object. An entry whose target cannot be found logs one warning naming it
// and is left out, and the race camera stays.
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace Skerrow {

class Runtime;
class Scene;
class DataNode;
class VirtualCamera;
class CameraManager;
class ReplayCamera;

namespace Cameras {

struct BuildOptions {
    bool intro = true; // the fly-through (a headless race has no use for one and must not wait for it)
    bool label = true; // the static camera's name on screen
};

struct LevelCameraObjects {
    CameraManager* manager = nullptr;
    ReplayCamera* replay = nullptr;
    GameObject* intro = nullptr; // tagged "introCameras"; null without one
};

/// Builds the cameras described in the content file `relative` into `scene`. A missing or broken
/// file logs an error and builds only the race camera and the rig.
LevelCameraObjects BuildLevelCameras(Runtime& rt, Scene& scene, const std::string& relative,
                                     const BuildOptions& options = {});
/// The same from a parsed description.
LevelCameraObjects BuildLevelCameras(Runtime& rt, Scene& scene, const DataNode& description,
                                     const BuildOptions& options = {});

/// The boat the race cameras follow, or null before any boat has spawned.
Transform* FollowedBoat();

/// World height of the sea surface over (x, z), from the level's water (its waves at game time
/// `time`); -infinity without water.
float SeaHeightAt(float x, float z, float time);

} // namespace Cameras

/// Binds shots to the followed boat each frame, gives the race camera the boat's own follow-camera
/// field of view, and sets the brains' floor (sea and land under the camera) while enabled. A boat
/// reset onto the course cuts the cameras on it to its new place. Once the race is left (the
/// roster goes before the level does) the shots stay on the boat they had until it goes, so the
/// last frames of a level still show the race.
class LevelCameraRig : public Component {
public:
    struct Binding {
        VirtualCamera* camera = nullptr;
        bool follow = false, lookAt = false; // bound to the followed boat
        bool fovFromBoat = false;
    };
    std::vector<Binding> bindings;
    LayerMask land = 0; // the layers the floor ray finds land on

    /// The floor at a point: the sea surface or the land, whichever is higher.
    float FloorAt(const Vec3& p) const;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    int resetToken_ = 0;
};

} // namespace Skerrow
