#include "platform/core/FileWrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stb_image_write.h>

namespace Skerrow {
namespace fs = std::filesystem;

namespace {

bool Fail(std::string* error, const fs::path& path, const char* what, int err) {
    if (error) *error = path.string() + ": " + what + ": " + std::strerror(err);
    return false;
}

bool WriteAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Follows symbolic links (a chain of them too) to the file that is really written; a link to a
// file that does not exist yet gives that file's path.
fs::path Target(const fs::path& path) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) return p;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p; // a loop: opening it fails with a clear reason
}

} // namespace

fs::path TemporaryFileFor(const fs::path& path) {
    fs::path tmp = Target(path);
    tmp += ".tmp";
    return tmp;
}

bool WriteFileAtomically(const fs::path& path, std::string_view data, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no file name given";
        return false;
    }
    const fs::path target = Target(path);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return Fail(error, path, "cannot write", EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe cannot be replaced; write into it and check every step.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return Fail(error, path, "cannot open", errno);
        if (!WriteAll(fd, data)) {
            const int err = errno;
            ::close(fd);
            return Fail(error, path, "cannot write", err);
        }
        if (::close(fd) != 0) return Fail(error, path, "cannot write", errno);
        return true;
    }

    const fs::path tmp = TemporaryFileFor(path);
    // A stale temporary file from a write that was killed goes first; O_EXCL then makes sure the
    // bytes go into a new file of ours, not through a link someone left under that name.
    ::unlink(tmp.c_str());
    const mode_t mode = exists ? (st.st_mode & 07777) : 0644;
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return Fail(error, path, "cannot create a temporary file beside it", errno);
    auto abandon = [&](const char* what) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return Fail(error, path, what, err);
    };
    if (!WriteAll(fd, data)) return abandon("cannot write");
    if (::fsync(fd) != 0) return abandon("cannot flush to disk");
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return Fail(error, path, "cannot write", err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return Fail(error, path, "cannot replace the file", err);
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool WritePngAtomically(const fs::path& path, int width, int height, int channels, const uint8_t* pixels,
                        bool bottomRowFirst, std::string* error) {
    if (width <= 0 || height <= 0 || !pixels) {
        if (error) *error = path.string() + ": no pixels to write";
        return false;
    }
    std::string png;
    stbi_flip_vertically_on_write(bottomRowFirst ? 1 : 0);
    const int ok = stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<size_t>(size));
        },
        &png, width, height, channels, pixels, width * channels);
    if (!ok || png.empty()) {
        if (error) *error = path.string() + ": the image could not be encoded";
        return false;
    }
    return WriteFileAtomically(path, png, error);
}

} // namespace Skerrow
