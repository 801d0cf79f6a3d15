#pragma once
// platform/input: the engine's input, over SDL2.
//
// Offers:
//   - devices and controls (InputControl.h): keyboard, mouse, game controllers, a touchscreen
//     with touch tilt, and virtual devices; control paths that name them (InputControlPath.h);
//   - actions (InputAction.h): action assets from JSON text, maps, actions with Value, Button
//     and PassThrough behaviour, bindings with composites, processors and interactions, binding
//     masks and device lists, control schemes, and started / performed / canceled callbacks;
//   - the input system (InputSystem.h): a RuntimeSystem that pumps SDL's events in the first
//     stage of each frame, the legacy key and touch queries, and event injection for tests;
//   - on-screen controls (OnScreenControl.h) that feed a virtual device from pointer events.
// Depends on: platform/core (Runtime, Component, Event, Log), platform/math.
// Hides: SDL and nlohmann-json; no header of this module includes them.
#include "platform/input/InputAction.h"
#include "platform/input/InputControl.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputSystem.h"
#include "platform/input/OnScreenControl.h"
#include "platform/input/SdlVirtualGamepad.h"
