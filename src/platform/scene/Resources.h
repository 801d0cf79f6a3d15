#pragma once
// platform/scene/Resources: built-in resources by path, and the content folder.
//
// Paths are relative to the content folder (see ContentDir), without extension for images
// ("textures/colorSwatch" reads content/textures/colorSwatch.png). Generated resources can be registered
// under a path; a registered generator wins over a file. Images are RGBA8 with row 0 at the BOTTOM (texture
// convention), so GetPixel(0, 0) is the bottom-left pixel.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/math/Math.h"

namespace Skerrow {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // width*height*4, bottom row first

    bool empty() const { return width <= 0 || height <= 0; }
    ColorRGBA GetPixel(int x, int y) const; // clamped to the edges
    void SetPixel(int x, int y, const ColorRGBA& c);
    static Image Filled(int w, int h, const ColorRGBA& c);
};

/// Reads a PNG (or any format stb reads); nullopt with `error` set when it cannot.
std::optional<Image> ReadImageFile(const std::filesystem::path& file, std::string* error = nullptr);
/// Writes a PNG; false when that failed.
bool WriteImagePng(const std::filesystem::path& file, const Image& img);

class Resources : public RuntimeSystem {
public:
    explicit Resources(Runtime&) {}

    /// The content folder: $SKERROW_CONTENT when it is set; else the first that exists of
    /// <the executable's folder>/../share/skerrow, <each $XDG_DATA_DIRS folder>/skerrow (default
    /// /usr/local/share:/usr/share) and the content/ of the source tree this was built from. When
    /// none exists, the last place looked (so file errors still name a path); see FindContentDir.
    static std::filesystem::path ContentDir();
    /// The content folder, or nullopt with `looked` set to the places tried, in order.
    static std::optional<std::filesystem::path>
    FindContentDir(std::vector<std::filesystem::path>* looked = nullptr);
    static std::filesystem::path ContentPath(const std::string& relative) { return ContentDir() / relative; }
    /// Text of content/<relative>; nullopt when it cannot be read.
    static std::optional<std::string> ReadText(const std::string& relative);

    /// Image at a resource path (generator first, then content/<path>.png); cached.
    std::shared_ptr<const Image> LoadImage(const std::string& path);
    void RegisterImage(const std::string& path, std::function<Image()> generator);

    /// Any object registered under a path ("WaterResources"); null when none or of another type.
    template <class T>
    std::shared_ptr<T> Load(const std::string& path) {
        auto it = objects_.find(path);
        if (it == objects_.end()) return nullptr;
        if (it->second.type != std::type_index(typeid(T))) return nullptr;
        if (!it->second.instance) it->second.instance = it->second.make();
        return std::static_pointer_cast<T>(it->second.instance);
    }
    template <class T>
    void Register(const std::string& path, std::function<std::shared_ptr<T>()> make) {
        objects_.insert_or_assign(
            path,
            Entry{[m = std::move(make)]() -> std::shared_ptr<void> { return m(); }, nullptr, typeid(T)});
    }

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> make;
        std::shared_ptr<void> instance;
        std::type_index type; // what make() returns: a Load of another type finds nothing
    };
    std::map<std::string, std::function<Image()>> generators_;
    std::map<std::string, std::shared_ptr<const Image>> images_;
    std::map<std::string, Entry> objects_;
};

} // namespace Skerrow
