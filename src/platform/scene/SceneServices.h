#pragma once
// platform/scene/SceneServices: what game code asks of the application around its scenes, without
// knowing who provides it: loading a scene the way the application does (behind its loading
// screen, say) and the main camera that it keeps across scene loads. The application registers
// its single-scene loader and its main camera; without them, scenes load straight through the
// SceneManager and there is no main camera.
#include <functional>
#include <string>

#include "platform/scene/SceneManager.h"

namespace Skerrow {

class Camera;

namespace SceneServices {

/// Loads a scene of the current runtime by name or path ("Scenes/level_Island.scene" names its
/// scene by the file's base name). A scene not in the build list is logged as an error naming it
/// and nothing is loaded (false). Throws std::out_of_range for a mode that is neither single nor
/// additive. An additive load always goes straight to the SceneManager.
bool LoadScene(const std::string& scenePath, LoadSceneMode mode);
bool LoadScene(int buildIndex, LoadSceneMode mode);

/// How the application loads a single scene (its build index already checked); an empty function
/// puts back the plain load.
void SetSingleLoader(std::function<void(int buildIndex)> loader);

/// The main camera, or null when none is set or the one set has since been destroyed.
Camera* MainCamera();
void SetMainCamera(Camera* camera);

} // namespace SceneServices
} // namespace Skerrow
