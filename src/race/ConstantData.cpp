/*
 * Serves the race's fixed tables and builds the livery palette from the swatch image on the first
 * request. The palette functions call GenerateColors themselves, so callers need no setup step.
 * The palette and its source image are static and stay until ResetPalette. Drawing a random colour
 * also reseeds the shared generator, which changes later draws elsewhere.
 */
#include "race/ConstantData.h"

#include <stdexcept>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/scene/Resources.h"

namespace Skerrow {

const std::array<std::string, 1> ConstantData::Levels = {"Island"};
const std::array<std::string, 11> ConstantData::AiNames = {
    "Ruano", "Orlen", "Tavik", "Quillon", "Liska", "Wex", "Besko", "Pim", "Nadrin", "Teodra", "Sevrin"};
const std::array<int, 4> ConstantData::Laps = {1, 3, 6, 9};
std::vector<ColorRGBA> ConstantData::ColorPalette;
std::shared_ptr<const Image> ConstantData::_colorPaletteRaw;

std::string ConstantData::GetLevelName(int level) {
    if (level < 0 || level >= static_cast<int>(Levels.size()))
        throw std::out_of_range("level index " + std::to_string(level) + " is not a level");
    return "level_" + Levels[static_cast<size_t>(level)];
}

int ConstantData::SeedNow() {
    const Clock::LocalDateTime t = Clock::LocalNow();
    // A sum, so different times can share a seed: 10:20:30 and 10:21:29 on one day both add 60.
    return t.year + t.month + t.day + t.hour + t.minute + t.second;
}

void ConstantData::GenerateColors() {
    // A filled palette marks the work as done. The white fallback counts too, so a bad swatch is
    // not retried until ResetPalette.
    if (!ColorPalette.empty()) return;
    if (!_colorPaletteRaw) {
        // The swatch is a built-in resource; without a running engine read it straight from content/.
        if (Runtime* rt = Runtime::Current()) {
            _colorPaletteRaw = rt->System<Resources>().LoadImage(kSwatchPath);
        } else {
            std::string err;
            if (auto img = ReadImageFile(Resources::ContentPath(std::string(kSwatchPath) + ".png"), &err))
                _colorPaletteRaw = std::make_shared<const Image>(std::move(*img));
            else
                Log::Error(err);
        }
    }
    if (!_colorPaletteRaw || _colorPaletteRaw->empty()) {
        Log::Error(std::string("colour swatch '") + kSwatchPath + "' missing; liveries fall back to white");
        ColorPalette = {ColorRGBA::White()};
        return;
    }
    // Image rows are stored bottom row first, so this is the bottom-up, left-to-right order.
    const Image& img = *_colorPaletteRaw;
    // Pixel (x, y) lands at index y * width + x: in a swatch 4 wide, (1, 1) is entry 5.
    ColorPalette.reserve(static_cast<size_t>(img.width) * img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            ColorPalette.push_back(img.GetPixel(x, y));
}

ColorRGBA ConstantData::GetPaletteColor(int index) {
    GenerateColors();
    if (index < 0 || index >= static_cast<int>(ColorPalette.size()))
        throw std::out_of_range("palette index " + std::to_string(index) + " outside the palette of " +
                                std::to_string(ColorPalette.size()));
    return ColorPalette[static_cast<size_t>(index)];
}

int ConstantData::PaletteSize() {
    GenerateColors();
    return static_cast<int>(ColorPalette.size());
}

ColorRGBA ConstantData::GetRandomPaletteColor() {
    GenerateColors();
    // Drawn before the reseed, so calls within one second can still differ: their seeds vary by r,
    // from the generator's current state.
    const int r = Random::Range(0, 1000);
    Random::InitState(SeedNow() + r);
    // p indexes the palette unchecked, which relies on Range leaving out its upper bound.
    const int p = Random::Range(0, static_cast<int>(ColorPalette.size()));
    return ColorPalette[static_cast<size_t>(p)];
}

void ConstantData::ResetPalette() {
    // Both must go: with the image kept, GenerateColors would rebuild from it instead of loading
    // again.
    ColorPalette.clear();
    _colorPaletteRaw.reset();
}

} // namespace Skerrow
