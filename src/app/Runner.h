#pragma once
// The skerrow runner: turns command-line options into a session (headless race, screenshot,
// course tool or the windowed game) and returns the process exit code.
#include <string>

#include "app/CommandLine.h"

namespace Skerrow::App {

int Run(const Options& options);

/// --course-length: prints the length CalculateTrackDistance gives for a course file (the value
/// to store as its "length"); 1 when the file does not load.
int PrintCourseLength(const std::string& file);

/// --clock: pins the local clock the game reads (seeds, liveries); false with a message when the
/// text names no real moment.
bool PinClock(const std::string& when);

/// --headless: the spectator race (see HeadlessRace.h); prints the results table, writes
/// --results-json, and returns 0 when every boat finished and the menu came back (or when
/// --frames stopped it as asked), 1 with the reason on stderr otherwise.
int RunHeadlessRaceCommand(const Options& options);

/// Headless: runs the frame loop on a simulated clock (fixed 1/60 s frames) for `frames` frames.
int RunHeadlessFrames(int frames);

} // namespace Skerrow::App
