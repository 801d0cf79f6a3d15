#pragma once
// The game's scenes and object templates: the build list (0 the main menu, then the levels and the
// demonstration scene), the application settings manager, the loading screen, the hulls and the
// checkpoint marker.
#include "platform/core/Runtime.h"

namespace Skerrow::App {

inline constexpr const char* kMenuScene = "MainMenu";
inline constexpr const char* kLoadingScreen = "LoadingScreen";
/// The hull every boat has until the real hulls and engines arrive: a box that floats where it is
/// put (no gravity) and carries the race state.
inline constexpr const char* kBoxHull = "Boats/FloatingBox";
inline constexpr const char* kCheckpointMarker = "Checkpoint";
/// The course file of the Island level, under content/.
inline constexpr const char* kIslandCourse = "courses/Island.json";
inline constexpr const char* kIslandCameras = "cameras/Island.json";
/// The Island's sea: its surface data and water settings, under content/.
inline constexpr const char* kIslandSurface = "water/IslandSurfaceData.json";
inline constexpr const char* kIslandWaterSettings = "water/IslandWaterSettings.json";

/// Registers the build list, the templates and the manager framework's AppSettings template on
/// the runtime's systems. Call once, before Managers::CreateAll and the first scene load.
void RegisterGameContent(Runtime& rt);

} // namespace Skerrow::App
