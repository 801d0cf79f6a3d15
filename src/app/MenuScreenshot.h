#pragma once
// `skerrow --screenshot FILE.png --scene menu [--frames N] [--size WxH]`: the main menu drawn
// offscreen, with the stored choices, the last of N frames (30 by default) written as a PNG.
#include "app/CommandLine.h"

namespace Skerrow::App {

int RunMenuScreenshot(const Options& options);

} // namespace Skerrow::App
