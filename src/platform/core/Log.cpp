/*
 * Keeps recent messages in a queue shared by all threads and echoes them to stderr. One mutex
 * guards both the queue and the quiet flag, and it is held during the echo, so both show messages
 * in the same order.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace Skerrow::Log {
namespace {
constexpr size_t kMaxEntries = 10000;
std::mutex g_mutex;
std::deque<Entry> g_entries;
bool g_quiet = false;

void Write(Level level, std::string_view text) {
    std::lock_guard lock(g_mutex);
    g_entries.push_back({level, std::string(text)});
    // Drops the oldest entry once there are 10001.
    if (g_entries.size() > kMaxEntries) g_entries.pop_front();
    if (level != Level::Info || !g_quiet) {
        const char* tag = level == Level::Error ? "error: " : (level == Level::Warning ? "warning: " : "");
        // The explicit length is needed because a string_view need not end in a zero byte.
        std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
    }
}
} // namespace

void Info(std::string_view text) {
    Write(Level::Info, text);
}
void Warning(std::string_view text) {
    Write(Level::Warning, text);
}
void Error(std::string_view text) {
    Write(Level::Error, text);
}

std::vector<Entry> Entries() {
    std::lock_guard lock(g_mutex);
    return {g_entries.begin(), g_entries.end()};
}
// Takes no lock itself: Count does, and std::mutex cannot be locked twice by one thread.
bool Contains(std::string_view text) {
    return Count(text) > 0;
}
int Count(std::string_view text) {
    std::lock_guard lock(g_mutex);
    int n = 0;
    for (const auto& e : g_entries)
        n += e.text == text;
    return n;
}
void Clear() {
    std::lock_guard lock(g_mutex);
    g_entries.clear();
}
void SetQuiet(bool quiet) {
    std::lock_guard lock(g_mutex);
    g_quiet = quiet;
}

} // namespace Skerrow::Log
