/*
 * Turns the results of a race into text: a fixed-width table for a terminal and a JSON document
 * for tools. Both formats walk the boats in the order given and sort nothing, so the caller must
 * already have put them in place order. For the file, the whole JSON text is built in memory first
 * and then handed to the atomic write in one piece.
 */
#include "app/ResultsReport.h"

#include <cstdio>

#include "platform/core/FileWrite.h"
#include "platform/core/JsonBuilder.h"

namespace Skerrow::App {

std::string FormatResultsTable(const RaceResults& r) {
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "%s, %d lap%s%s\n", r.level.c_str(), r.laps, r.laps == 1 ? "" : "s",
                  r.reversed ? ", reversed" : "");
    out += line;
    std::snprintf(line, sizeof line, "%-6s %-16s %-10s %s\n", "place", "name", "best lap", "race time");
    out += line;
    for (const BoatResult& b : r.boats) {
        const std::string place = OrdinalNumber(b.place);
        const std::string best = b.bestLap > 0 ? FormatRaceTime(b.bestLap) : "--:--.---";
        // A finish outranks the dnf flag, so a boat with both set still shows its time.
        const std::string time = b.finished ? FormatRaceTime(b.time) : b.dnf ? "DNF" : "did not finish";
        std::snprintf(line, sizeof line, "%-6s %-16s %-10s %s\n", place.c_str(), b.name.c_str(), best.c_str(),
                      time.c_str());
        out += line;
    }
    return out;
}

// Times go out as plain seconds, and a boat that did not finish has its time written too, so a
// reader must look at "finished" before ranking by "time".
std::string ResultsToJson(const RaceResults& r) {
    JsonBuilder boats = JsonBuilder::Array();
    for (const BoatResult& b : r.boats) {
        JsonBuilder splits = JsonBuilder::Array();
        for (float s : b.splitTimes)
            splits.Append(s);
        JsonBuilder o = JsonBuilder::Object();
        o.Set("place", b.place)
            .Set("name", b.name)
            .Set("human", b.human)
            .Set("finished", b.finished)
            .Set("dnf", b.dnf)
            .Set("splitTimes", splits)
            .Set("bestLap", b.bestLap)
            .Set("time", b.time);
        boats.Append(o);
    }
    JsonBuilder doc = JsonBuilder::Object();
    doc.Set("level", r.level)
        .Set("laps", r.laps)
        .Set("reversed", r.reversed)
        .Set("seed", r.seed)
        .Set("simulatedSeconds", r.simulatedSeconds)
        .Set("boats", boats);
    return doc.Dump(2) + "\n";
}

bool WriteResultsJson(const RaceResults& r, const std::string& file, std::string* error) {
    return WriteFileAtomically(file, ResultsToJson(r), error);
}

} // namespace Skerrow::App
