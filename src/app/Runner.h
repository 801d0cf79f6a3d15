#pragma once
// The skerrow runner: turns command-line options into a session (headless race, screenshot,
// course tool or the windowed game) and returns the process exit code.
#include "app/CommandLine.h"

namespace Skerrow::App {

int Run(const Options& options);

/// Headless: runs the frame loop on a simulated clock (fixed 1/60 s frames) for `frames` frames.
int RunHeadlessFrames(int frames);

} // namespace Skerrow::App
