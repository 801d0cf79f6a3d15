/*
 * Turns the program's arguments into an Options value or the first error, and builds the help text
 * from the same data. Each row of one table holds an option's name, the label of its value, its
 * help and a function that checks the value and stores it in Options. ParseCommandLine goes
 * through the arguments from left to right, finds the row for each and calls its function, while
 * Usage prints the rows in order. A new option therefore needs a row and a field in Options, but
 * no change to the parser.
 */
#include "app/CommandLine.h"

#include <cstdlib>

#include <charconv>
#include <functional>

#include "app/QualityLevels.h"
#include "platform/core/Clock.h"

namespace Skerrow::App {
namespace {

// Succeeds only when the whole text is one decimal int: from_chars must report no error and stop
// exactly at the end. So "12" and "-5" pass, while "", "+5", " 5", "12x" and a number too large
// for an int fail. Use `out` only after true: "12x" has already written 12 there when the call
// returns false.
bool ParseInt(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

// Checks the form only; the option keeps the text itself, not the parsed time.
bool ValidClock(const std::string& s) {
    return Skerrow::Clock::ParseLocalDateTime(s).has_value();
}

// A row's `apply` gets an empty value when `arg` is null. Any text it returns other than "" ends
// the parse and becomes the error, so success must return an empty string.
struct Opt {
    const char* name;
    const char* arg; // null for a flag
    const char* help;
    std::function<std::string(Options&, const std::string&)> apply; // returns an error or ""
};

// Built on the first call and never changed afterwards, which lets ParseCommandLine hold a pointer
// to a row.
const std::vector<Opt>& Table() {
    static const std::vector<Opt> table = {
        {"--help", nullptr, "show this help",
         [](Options& o, auto&) {
             o.help = true;
             return std::string();
         }},
        {"--version", nullptr, "print the version",
         [](Options& o, auto&) {
             o.version = true;
             return std::string();
         }},
        {"--headless", nullptr, "run a spectator race with no window, as fast as the CPU allows",
         [](Options& o, auto&) {
             o.headless = true;
             return std::string();
         }},
        {"--frames", "N", "frames to run (headless or window: stop after N; screenshot: render N)",
         [](Options& o, const std::string& v) {
             // Zero passes but negative numbers do not, so the default of -1 (run until the race
             // ends) cannot be typed.
             return ParseInt(v, o.frames) && o.frames >= 0 ? std::string()
                                                           : "--frames needs a whole number >= 0";
         }},
        {"--laps", "N", "laps of the race (1 to 9; 3 by default)",
         [](Options& o, const std::string& v) {
             // Set before the value is checked, so it can be true next to an error. Look at the
             // error before using the options.
             o.lapsSet = true;
             return ParseInt(v, o.laps) && o.laps >= 1 && o.laps <= 9 ? std::string() : "--laps needs 1 to 9";
         }},
        {"--reverse", nullptr, "race the course the other way round",
         [](Options& o, auto&) {
             o.reverse = true;
             return std::string();
         }},
        {"--seed", "S", "random seed of the race",
         [](Options& o, const std::string& v) {
             o.seedSet = true;
             return ParseInt(v, o.seed) ? std::string() : "--seed needs a whole number";
         }},
        {"--clock", "YYYY-MM-DDTHH:MM:SS", "the local date and time the game sees",
         [](Options& o, const std::string& v) {
             o.clock = v;
             return ValidClock(v) ? std::string() : "--clock needs YYYY-MM-DDTHH:MM:SS";
         }},
        {"--results-json", "FILE", "write the results table as JSON",
         [](Options& o, const std::string& v) {
             o.resultsJson = v;
             return v.empty() ? "--results-json needs a file name" : std::string();
         }},
        {"--screenshot", "FILE.png", "render frames offscreen and write the last one as a PNG",
         [](Options& o, const std::string& v) {
             o.screenshot = v;
             return v.empty() ? "--screenshot needs a file name" : std::string();
         }},
        {"--size", "WxH", "size of the screenshot or window",
         [](Options& o, const std::string& v) {
             const auto x = v.find('x');
             // Splits at the first 'x': "1280x720" gives 1280 and 720. "800x600x2" fails because
             // ParseInt must use up all of "600x2". The test for a missing 'x' has to come first,
             // since npos + 1 wraps to 0 and the second substr would then take the whole text.
             if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) ||
                 !ParseInt(v.substr(x + 1), o.height) || o.width < 16 || o.height < 16 || o.width > 8192 ||
                 o.height > 8192)
                 return std::string("--size needs WxH, each 16 to 8192");
             o.sizeSet = true;
             return std::string();
         }},
        {"--camera", "race|drone|static|spectator|intro", "camera of the screenshot",
         [](Options& o, const std::string& v) {
             o.camera = v;
             return v == "race" || v == "drone" || v == "static" || v == "spectator" || v == "intro"
                        ? std::string()
                        : "--camera needs race, drone, static, spectator or intro";
         }},
        {"--scene", "race|menu", "scene of the screenshot",
         [](Options& o, const std::string& v) {
             o.scene = v;
             return v == "race" || v == "menu" ? std::string() : "--scene needs race or menu";
         }},
        {"--time-of-day", "T", "time of day of the screenshot, 0 to 1 (0 midnight, 0.5 noon)",
         [](Options& o, const std::string& v) {
             char* end = nullptr;
             const float t = std::strtof(v.c_str(), &end);
             // The range test is negated so that "nan", which strtof accepts and which fails both
             // comparisons, is refused too. The test of *end refuses trailing text such as
             // "0.5pm"; empty text needs its own test, as there end already points at the
             // terminator.
             if (v.empty() || !end || *end != '\0' || !(t >= 0.0f && t <= 1.0f))
                 return std::string("--time-of-day needs a number from 0 to 1");
             o.timeOfDay = t;
             o.timeOfDaySet = true;
             return std::string();
         }},
        {"--course-length", "FILE", "print the length of a course file",
         [](Options& o, const std::string& v) {
             o.courseLength = v;
             return v.empty() ? "--course-length needs a file name" : std::string();
         }},
        {"--threads", "N", "threads that may run jobs (1 to 256; headless: 1 unless given, window: all)",
         [](Options& o, const std::string& v) {
             return ParseInt(v, o.threads) && o.threads >= 1 && o.threads <= 256 ? std::string()
                                                                                 : "--threads needs 1 to 256";
         }},
        {"--quality", "LEVEL", "low, medium or high: the look and its cost (kept for later runs)",
         [](Options& o, const std::string& v) {
             const auto q = QualityIndexByName(v);
             // An unknown name stores -1, the same value as when the option is not given; only the
             // error tells the two apart.
             o.quality = q ? *q : -1;
             return q ? std::string() : "--quality needs low, medium or high, not '" + v + "'";
         }},
        {"--demo", nullptr, "start with the demonstration race (any input returns to the menu)",
         [](Options& o, auto&) {
             o.demo = true;
             return std::string();
         }},
        {"--overlay", nullptr, "show the frame-time, memory and render-timing read-outs (F3 toggles them)",
         [](Options& o, auto&) {
             o.overlay = true;
             return std::string();
         }},
        {"--no-ads", nullptr, "no house advert after a race, whatever the settings say",
         [](Options& o, auto&) {
             o.noAds = true;
             return std::string();
         }},
        {"--no-hud", nullptr, "screenshot: leave the race HUD out",
         [](Options& o, auto&) {
             o.hud = false;
             return std::string();
         }},
        {"--fullscreen", nullptr, "start in fullscreen",
         [](Options& o, auto&) {
             o.fullscreen = true;
             return std::string();
         }},
    };
    return table;
}

} // namespace

// Expects the arguments without the program's name, since each element is read as an option. Stops
// at the first error, leaving in `options` what was stored up to then. A repeated option
// overwrites the earlier one: "--laps 2 --laps 5" gives 5.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        // Only the first '=' splits, so "--screenshot=a=b.png" names the file "a=b.png".
        if (auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const Opt* opt = nullptr;
        for (const auto& o : Table())
            if (name == o.name) opt = &o;
        if (!opt) {
            r.error = "unknown option '" + args[i] + "'";
            return r;
        }
        if (opt->arg) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    r.error = std::string(opt->name) + " needs a value (" + opt->arg + ")";
                    return r;
                }
                // The next argument is taken whatever it looks like, so "--seed -5" works.
                // Advancing i keeps the loop from reading the value as an option.
                value = args[++i];
            }
        } else if (inlineValue) {
            r.error = std::string(opt->name) + " takes no value";
            return r;
        }
        if (auto e = opt->apply(r.options, value); !e.empty()) {
            r.error = e;
            return r;
        }
    }
    return r;
}

std::string Usage() {
    std::string s = "usage: skerrow [options]\n\nWith no options, opens a window with the main menu (Esc "
                    "pauses a race or quits "
                    "the menu, F11 switches fullscreen).\n\n";
    for (const auto& o : Table()) {
        std::string left = std::string("  ") + o.name + (o.arg ? std::string(" ") + o.arg : "");
        // Help texts line up at column 38. "  --clock YYYY-MM-DDTHH:MM:SS" has 29 characters and
        // gets 9 spaces; the --camera entry has 44, so it is followed by just two spaces and its
        // help starts further right.
        if (left.size() < 38)
            left.resize(38, ' ');
        else
            left += "  ";
        s += left + o.help + "\n";
    }
    return s;
}

} // namespace Skerrow::App
