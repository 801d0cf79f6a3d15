#pragma once
// platform/core/Log: the engine's log. Plain texts with a level, kept in memory so tests can read
// them, and echoed to stderr (warnings and errors always; info unless quiet).
#include <string>
#include <string_view>
#include <vector>

namespace Skerrow::Log {

enum class Level { Info, Warning, Error };

struct Entry {
    Level level;
    std::string text;
};

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);

/// Everything logged since the last Clear (capped at the newest 10000 entries).
std::vector<Entry> Entries();
/// True when some entry's text equals `text` exactly.
bool Contains(std::string_view text);
/// How many entries' texts equal `text` exactly.
int Count(std::string_view text);
void Clear();
/// Info texts are not echoed to stderr while quiet (tests and headless runs set this).
void SetQuiet(bool quiet);

} // namespace Skerrow::Log
