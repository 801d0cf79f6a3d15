// libFuzzer target: the preferences file with any content. The store must load or set the file
// aside without crashing, answer lookups, and save what it holds.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/core/Prefs.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        Skerrow::Log::SetQuiet(true);
        const fs::path d = fs::temp_directory_path() / ("skerrow-fuzz-prefs-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    const fs::path file = dir / "prefs.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        Skerrow::Prefs prefs(file);
        (void)prefs.GetString("PLAYER_NAME");
        (void)prefs.GetInt("BOAT_TYPE", -1);
        (void)prefs.HasKey("RACE_LAPS");
        // Saving writes back whatever the store kept; no fsync-heavy loop, one save per input.
        prefs.Save();
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        fs::remove_all(entry.path(), ec);
    Skerrow::Log::Clear();
    return 0;
}
