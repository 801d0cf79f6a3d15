#pragma once
// `skerrow --screenshot FILE.png [--frames N] [--size WxH] [--camera ...]`: a spectator race on the
// Island drawn offscreen (software GL is fine) for N frames of 1/60 s, the last written as a PNG.
#include "app/CommandLine.h"

namespace Skerrow::App {

int RunScreenshot(const Options& options);

} // namespace Skerrow::App
