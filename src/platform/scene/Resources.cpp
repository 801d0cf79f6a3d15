/*
 * Holds the pixel operations of Image, finds the content folder, and serves text and images from
 * it. LoadImage looks in its cache, then among the registered generators, then reads a PNG below
 * ContentDir, and keeps what it made for the next call. FindContentDir does the search for the
 * folder; ContentDir adds a fallback path, so that a failed read can still say where it looked.
 */
#include "platform/scene/Resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stb_image.h>

#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"

namespace Skerrow {

ColorRGBA Image::GetPixel(int x, int y) const {
    if (empty()) return {};
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    // Rows lie one after another with four bytes a pixel: with width 4, pixel (1, 2) starts at
    // byte (2 * 4 + 1) * 4 = 36. The cast comes first so that the product is not computed in int.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return ColorRGBA::FromBytes(p[0], p[1], p[2], p[3]);
}
void Image::SetPixel(int x, int y, const ColorRGBA& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    const float v[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i)
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): never negative, so + 0.5 rounds
        p[i] = static_cast<uint8_t>(Math::Clamp01(v[i]) * 255.0f + 0.5f);
}
Image Image::Filled(int w, int h, const ColorRGBA& c) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.SetPixel(x, y, c);
    return img;
}

std::optional<Image> ReadImageFile(const std::filesystem::path& file, std::string* error) {
    int w = 0, h = 0, n = 0;
    // stb hands out the top row first; flipping gives the bottom-first order that Image keeps. The
    // setting is global to stb and stays on for later loads.
    stbi_set_flip_vertically_on_load(1);
    // The last argument asks for four channels whatever the file holds, so the copy below does not
    // need n.
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) *error = std::string("cannot read image ") + file.string() + ": " + stbi_failure_reason();
        return std::nullopt;
    }
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return img;
}

bool WriteImagePng(const std::filesystem::path& file, const Image& img) {
    if (img.empty()) return false;
    return WritePngAtomically(file, img.width, img.height, 4, img.rgba.data(), true, nullptr);
}

namespace {
namespace fs = std::filesystem;

// A content folder holds the shaders the renderer compiles at start-up.
bool IsContentDir(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir / "shaders", ec);
}

std::vector<fs::path> ContentCandidates() {
    std::vector<fs::path> places;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path())
        places.push_back((exe.parent_path() / ".." / "share" / "skerrow").lexically_normal());
    const char* xdg = std::getenv("XDG_DATA_DIRS");
    const std::string dirs = xdg && *xdg ? xdg : "/usr/local/share:/usr/share";
    // Splits at colons and skips empty parts: "/a:/b" gives /a/skerrow with from 0 and to 2, then
    // /b/skerrow with from 3, and the loop ends when from is 6.
    for (size_t from = 0; from <= dirs.size();) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        if (to > from) places.push_back(fs::path(dirs.substr(from, to - from)) / "skerrow");
        from = to + 1;
    }
    places.push_back(SKERROW_BUILD_TREE_CONTENT);
    return places;
}
} // namespace

std::optional<std::filesystem::path> Resources::FindContentDir(std::vector<std::filesystem::path>* looked) {
    if (const char* env = std::getenv("SKERROW_CONTENT"); env && *env) {
        // Named by the player: taken as it stands when it is a folder.
        if (looked) *looked = {env};
        std::error_code ec;
        // A variable that is set but names no folder ends the search; the installed places are not
        // tried.
        if (fs::is_directory(env, ec)) return fs::path(env);
        return std::nullopt;
    }
    // The places do not change while the game runs; they are looked at once.
    static const std::vector<fs::path> places = ContentCandidates();
    static const std::optional<fs::path> found = []() -> std::optional<fs::path> {
        for (const fs::path& p : places)
            if (IsContentDir(p)) return p;
        return std::nullopt;
    }();
    if (looked) *looked = places;
    return found;
}

std::filesystem::path Resources::ContentDir() {
    if (const char* env = std::getenv("SKERROW_CONTENT"); env && *env) return env;
    std::vector<fs::path> looked;
    if (auto dir = FindContentDir(&looked)) return *dir;
    return looked.empty() ? fs::path("content") : looked.back();
}

std::optional<std::string> Resources::ReadText(const std::string& relative) {
    std::ifstream in(ContentPath(relative), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    // Nothing is copied from an empty file, and the result is then an empty string, not nullopt.
    ss << in.rdbuf();
    return ss.str();
}

std::shared_ptr<const Image> Resources::LoadImage(const std::string& path) {
    if (auto it = images_.find(path); it != images_.end()) return it->second;
    std::shared_ptr<const Image> result;
    if (auto g = generators_.find(path); g != generators_.end()) {
        result = std::make_shared<Image>(g->second());
    } else {
        std::string err;
        auto img = ReadImageFile(ContentPath(path + ".png"), &err);
        // A failure is not cached, so a file that appears later is found by the next call.
        if (!img) {
            Log::Error("resource '" + path + "' not found: " + err);
            return nullptr;
        }
        result = std::make_shared<Image>(std::move(*img));
    }
    images_[path] = result;
    return result;
}

void Resources::RegisterImage(const std::string& path, std::function<Image()> generator) {
    generators_[path] = std::move(generator);
    // Drops the cached image so that the next LoadImage runs the new generator. Holders of the old
    // image keep it alive through their shared_ptr.
    images_.erase(path);
}

} // namespace Skerrow
