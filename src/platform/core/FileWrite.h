#pragma once
// platform/core/FileWrite: writing a whole file so that it is never left half-written.
//
// A regular file (or one that does not exist yet) is replaced atomically: the bytes go to a
// temporary file beside it, are flushed to disk, and the temporary file is renamed over the old
// one, then the folder is flushed. A kill or a full disk leaves the old file as it was. A symbolic
// link is followed: the file it points to is replaced and the link stays. A temporary file left by
// a write that was killed is removed by the next write. Anything else at the path (a directory, a
// device such as /dev/null or /dev/full, a pipe) is written in place, or refused for a directory.
// Every write, flush and close is checked.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Skerrow {

/// Writes `data` to `path` as described above. False with `error` set ("<path>: <what failed>:
/// <reason>") when it could not; the old file is then unchanged.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data, std::string* error);

/// Encodes 8-bit pixels (`channels` per pixel, rows bottom first when `bottomRowFirst`) as a PNG
/// and writes it with WriteFileAtomically.
bool WritePngAtomically(const std::filesystem::path& path, int width, int height, int channels,
                        const uint8_t* pixels, bool bottomRowFirst, std::string* error);

/// The temporary file WriteFileAtomically uses for `path` (beside the file a link points to).
std::filesystem::path TemporaryFileFor(const std::filesystem::path& path);

} // namespace Skerrow
