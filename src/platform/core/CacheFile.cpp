/*
 * Wraps a payload in a 32-byte header and takes it out again only if the header and contents
 * agree. Write and Read find the file through the same Path and must keep the same field order.
 * Read tests the cheap fields first and hashes the payload last.
 */
#include "platform/core/CacheFile.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "platform/core/Log.h"

namespace Skerrow::CacheFile {
namespace fs = std::filesystem;

namespace {
constexpr char kMagic[8] = {'S', 'K', 'R', 'W', 'C', 'A', 'C', '1'};
// 8 bytes of magic and three of 8 make 32, so a 100-byte file carries 68 bytes of payload.
constexpr size_t kHeader = sizeof kMagic + 3 * sizeof(uint64_t); // magic, key, size, payload hash

// Low byte first whatever the machine's own order: 0x0102 is stored as 02 01 and six zeros. Get64
// must mirror this.
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}
} // namespace

// Multiplication wraps at 64 bits by design. Empty input returns the starting value unchanged.
uint64_t Hash(std::span<const uint8_t> bytes, uint64_t h) {
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t Hash(const std::string& text, uint64_t seed) {
    return Hash(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), seed);
}

fs::path Path(const std::string& name) {
    // A variable that is set but empty counts as unset.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "skerrow" / name;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".cache" / "skerrow" / name;
    return fs::path(".skerrow-cache") / name;
}

ReadResult Read(const std::string& name, uint64_t key) {
    ReadResult r;
    const fs::path path = Path(name);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return r; // Missing
    auto unusable = [&r](std::string why) {
        r.status = ReadStatus::Unusable;
        r.reason = std::move(why);
        r.payload.clear();
        return r;
    };
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return unusable("it could not be read");
    // The size test must come first: it keeps the header reads in bounds and the subtraction below
    // from wrapping.
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return unusable("it is not a cache file of this game");
    // From here the key is at offset 0, the size at 8 and the payload hash at 16.
    const uint8_t* h = bytes.data() + sizeof kMagic;
    if (Get64(h) != key) return unusable("it was made from other inputs");
    const uint64_t size = Get64(h + 8);
    if (size != bytes.size() - kHeader) return unusable("it is truncated or too long");
    const std::span<const uint8_t> payload(bytes.data() + kHeader, bytes.size() - kHeader);
    if (Hash(payload) != Get64(h + 16)) return unusable("its contents are corrupt");
    r.status = ReadStatus::Ok;
    r.payload.assign(payload.begin(), payload.end());
    return r;
}

bool Write(const std::string& name, uint64_t key, std::span<const uint8_t> payload) {
    const fs::path path = Path(name);
    std::vector<uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
    Put64(bytes, key);
    Put64(bytes, payload.size());
    Put64(bytes, Hash(payload));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    std::error_code ec;
    // A failure here is not checked, because opening the temporary file then fails and is
    // reported.
    fs::create_directories(path.parent_path(), ec);
    // Renamed into place: other processes see the old file or the whole new one.
    const fs::path tmp = path.string() + ".tmp" + std::to_string(::getpid());
    {
        // The process id in the name keeps two running games from writing the same temporary file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) {
            out.close();
            fs::remove(tmp, ec);
            Log::Warning("Cache: could not write '" + path.string() + "'; it will be made again next time");
            return false;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        // The old cache file, if there was one, stays in place; only the temporary one is removed.
        fs::remove(tmp, ec);
        Log::Warning("Cache: could not write '" + path.string() + "'; it will be made again next time");
        return false;
    }
    return true;
}

} // namespace Skerrow::CacheFile
