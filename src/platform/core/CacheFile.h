#pragma once
// platform/core/CacheFile: files of work the game can always do again, kept between runs so that
// it need not (a level's terrain and navigation mesh, say).
//
// Offers: CacheFile::Path (where a named file lives: $XDG_CACHE_HOME/skerrow/, else
// ~/.cache/skerrow/), Read and Write of a sealed payload, and Hash (FNV-1a, 64 bits).
// A sealed file holds a magic, the caller's key hash, the payload's size and its hash, so a file
// that is truncated, corrupt, or made for another key reads as "unusable" with the reason, never
// as data. Writes go to a temporary file renamed over the old one, so a reader never sees half a
// file; a write that fails is logged and otherwise ignored (the cache is only a saving).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Skerrow::CacheFile {

/// FNV-1a over the bytes, continuing from `seed` (start with the default).
uint64_t Hash(std::span<const uint8_t> bytes, uint64_t seed = 14695981039346656037ull);
uint64_t Hash(const std::string& text, uint64_t seed = 14695981039346656037ull);

/// Where the cache file `name` (a plain file name) lives.
std::filesystem::path Path(const std::string& name);

enum class ReadStatus { Ok, Missing, Unusable };
struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::vector<uint8_t> payload; // when Ok
    std::string reason;           // when Unusable: what was wrong, for a warning
};

/// Reads `name` and checks its seal against `key` (the hash of everything the payload was made
/// from).
ReadResult Read(const std::string& name, uint64_t key);
/// Seals `payload` under `key` and writes it as `name`; false (logged) when it could not be written.
bool Write(const std::string& name, uint64_t key, std::span<const uint8_t> payload);

} // namespace Skerrow::CacheFile
