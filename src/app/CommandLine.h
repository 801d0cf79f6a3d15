#pragma once
// Command-line options of the skerrow binary, parsed from one table.
#include <optional>
#include <string>
#include <vector>

namespace Skerrow::App {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    int frames = -1; // headless/screenshot: frames to run (-1: until the race ends)
    int laps = 3;
    bool lapsSet = false; // --laps was given
    bool reverse = false;
    int seed = 0;
    bool seedSet = false;
    std::string clock; // YYYY-MM-DDTHH:MM:SS, local time the race pretends it is
    std::string resultsJson;
    std::string screenshot;
    int width = 1280, height = 720;
    std::string camera = "race";
    std::string scene = "race"; // screenshot: race or menu
    bool sizeSet = false;       // --size was given
    float timeOfDay = 0.45f;    // screenshot: 0..1, 0 midnight, 0.5 noon
    bool timeOfDaySet = false;
    std::string courseLength; // print the computed length of this course file
    bool fullscreen = false;
    bool hud = true;      // screenshot: the race HUD over the race camera
    int quality = -1;     // --quality: index of the level (stored for later runs); -1 keeps the stored one
    bool demo = false;    // window: the demonstration race at once (any input returns to the menu)
    bool overlay = false; // window: the performance read-outs shown from the start (F3 toggles)
    bool noAds = false;   // window: no house card after a race, whatever the settings say
    int threads = 0;      // threads that may run jobs; 0: one headless, every core with a window
};

struct ParseResult {
    Options options;
    std::string error; // empty when the command line was good
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string Usage();

} // namespace Skerrow::App
