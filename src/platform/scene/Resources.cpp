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
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return ColorRGBA::FromBytes(p[0], p[1], p[2], p[3]);
}
void Image::SetPixel(int x, int y, const ColorRGBA& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    const float v[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i)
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
    stbi_set_flip_vertically_on_load(1);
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

std::filesystem::path Resources::ContentDir() {
    if (const char* env = std::getenv("SKERROW_CONTENT"); env && *env) return env;
    return SKERROW_CONTENT_DIR;
}

std::optional<std::string> Resources::ReadText(const std::string& relative) {
    std::ifstream in(ContentPath(relative), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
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
    images_.erase(path);
}

} // namespace Skerrow
